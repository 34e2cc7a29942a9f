"""The Python module d88 on images built here, beside d88info's JSON.

Run by CTest with PYTHONPATH at the module, D88INFO at d88info, D88CUT at
d88cut, MAKE_SAMPLE_IMAGE at the sample's maker and D88_IMAGES at the real
images (tests/images)."""

import concurrent.futures
import ctypes
import hashlib
import json
import os
import pathlib
import struct
import subprocess
import tempfile
import unittest

import d88

# The sample disk: a 688-byte header, then 80 tracks of 16 records, each a
# 16-byte header and 256 bytes of data, R 1 to 16 in order.
HEADER = 688
RECORD = 16 + 256
SAMPLE_SIZE = HEADER + 80 * 16 * RECORD
OUTPUTS = ["PROG", "DRIVER", "MUS00", "MUS01", "MUS02", "MUS03", "MUS04"]


def raw_sectors(image):
    """The sample's sectors one after another: a raw 2D image."""
    return b"".join(image[HEADER + i * RECORD + 16:HEADER + (i + 1) * RECORD] for i in range(80 * 16))


class ModuleTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        cls.sample = os.path.join(cls.work.name, "sample.d88")
        subprocess.run([os.environ["MAKE_SAMPLE_IMAGE"], cls.sample], check=True)
        with open(cls.sample, "rb") as file:
            cls.sample_bytes = file.read()
        cls.chain = os.path.join(cls.work.name, "chain.d88")
        # The second disk write-protected and named in Shift_JIS (ｻﾝﾌﾟﾙ).
        second = bytearray(cls.sample_bytes)
        second[0:17] = b"\xbb\xdd\xcc\xdf\xd9" + bytes(12)
        second[0x1A] = 0x10
        with open(cls.chain, "wb") as file:
            file.write(cls.sample_bytes + bytes(second))

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def test_disks_of_a_chain_from_a_path_bytes_and_a_bytearray(self):
        with open(self.chain, "rb") as file:
            chain_bytes = file.read()
        for source in (self.chain, os.fsencode(self.chain).decode(), chain_bytes, bytearray(chain_bytes)):
            with self.subTest(source=type(source).__name__):
                disks = d88.open(source).disks
                self.assertEqual([disk.offset for disk in disks], [0, SAMPLE_SIZE])
                self.assertEqual([disk.name for disk in disks], ["SAMPLE SYSTEM", "ｻﾝﾌﾟﾙ"])
                self.assertEqual(disks[1].name_bytes, b"\xbb\xdd\xcc\xdf\xd9")
                self.assertEqual([disk.write_protected for disk in disks], [False, True])
                self.assertEqual([disk.size_field for disk in disks], [SAMPLE_SIZE] * 2)
                self.assertEqual([disk.media for disk in disks], [0, 0])

    def test_records_hold_the_bytes_the_file_holds(self):
        tracks = d88.open(self.sample).disks[0].tracks
        self.assertEqual([track.index for track in tracks], list(range(80)))
        track = tracks[5]
        self.assertEqual(track.offset, HEADER + 5 * 16 * RECORD)
        self.assertEqual([record.r for record in track.records], list(range(1, 17)))
        record = track.records[3]
        self.assertEqual((record.c, record.h, record.n, record.count), (2, 1, 1, 16))
        self.assertEqual(record.offset, track.offset + 3 * RECORD)
        self.assertEqual(record.data, self.sample_bytes[record.offset + 16:record.offset + RECORD])

    def test_a_record_cut_short_gives_the_bytes_there_are(self):
        cut = self.sample_bytes[:HEADER + RECORD + 100]
        records = d88.open(cut).disks[0].tracks[0].records
        self.assertEqual([len(record.data) for record in records], [256, 84])

    def test_inspect_gives_d88infos_json(self):
        for listing, compat, flags in ((False, False, ["--json"]), (True, False, ["--json", "-s"]),
                                       (False, True, ["--json", "--compat"])):
            with self.subTest(listing=listing, compat=compat):
                printed = subprocess.run([os.environ["D88INFO"], *flags, self.chain],
                                         check=True, capture_output=True).stdout
                self.assertEqual(d88.inspect(self.chain, listing=listing, compat=compat),
                                 json.loads(printed))

    def test_cut_gives_the_files_d88cut_writes(self):
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([os.environ["D88CUT"], self.sample], cwd=out, check=True, capture_output=True)
            written = {name: pathlib.Path(out, name).read_bytes() for name in OUTPUTS}
        self.assertEqual([cut.name for cut in d88.plan()], OUTPUTS)
        for source in (self.sample, raw_sectors(self.sample_bytes)):
            with self.subTest(raw=not isinstance(source, str)):
                result = d88.cut(source)
                self.assertEqual(result.recognised, 1)
                self.assertEqual(list(result.files), OUTPUTS)
                self.assertEqual(result.files, written)
                self.assertEqual(result.warnings, [])
        self.assertEqual(d88.open(raw_sectors(self.sample_bytes)).format, "raw")
        self.assertEqual(d88.open(self.sample).format, "d88")

    def test_cut_of_a_damaged_disk_warns_as_d88cut_does(self):
        cut_short = self.sample_bytes[:40000]
        path = os.path.join(self.work.name, "short.d88")
        with open(path, "wb") as file:
            file.write(cut_short)
        with tempfile.TemporaryDirectory() as out:
            printed = subprocess.run([os.environ["D88CUT"], path], cwd=out, capture_output=True)
        result = d88.cut(path)
        self.assertEqual(result.recognised, 1)
        self.assertTrue(result.warnings)
        for warning in result.warnings:
            self.assertIn(warning.encode(), printed.stderr)

    def test_threads_inspect_side_by_side_as_one_does(self):
        alone = d88.inspect(self.chain, listing=True)
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            documents = list(pool.map(lambda _: d88.inspect(self.chain, listing=True), range(8)))
        self.assertEqual(documents, [alone] * 8)

    def test_ten_thousand_uses_leave_memory_flat(self):
        # The sample's first two tracks as a disk of their own (the size
        # field and the track table cut to them), so that a use is quick.
        end = HEADER + 2 * 16 * RECORD
        small = bytearray(self.sample_bytes[:end])
        small[0x1C:0x20] = end.to_bytes(4, "little")
        small[0x20 + 2 * 4:HEADER] = bytes(HEADER - 0x20 - 2 * 4)
        small = bytes(small)

        def use():
            image = d88.open(small)
            for track in image.disks[0].tracks:
                for record in track.records:
                    record.data
            image.disks[0].file_system
            d88.cut(small)
            d88.inspect(small, listing=True)
            with self.assertRaises(d88.NotAnImageError):
                d88.open(b"not an image")

        class MallInfo2(ctypes.Structure):
            _fields_ = [(name, ctypes.c_size_t) for name in (
                "arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks",
                "fordblks", "keepcost")]

        def allocated_bytes():
            # The bytes the C library's allocator has given out and not had
            # back (glibc's mallinfo2): the module's own, and the
            # interpreter's larger objects.
            mallinfo2 = ctypes.CDLL(None).mallinfo2
            mallinfo2.restype = MallInfo2
            info = mallinfo2()
            return info.uordblks + info.hblkhd

        for _ in range(1000):  # the caches filled first
            use()
        before = allocated_bytes()
        for _ in range(9000):
            use()
        # 9,000 uses: a leak of 8 bytes a use would pass this bound.
        self.assertLess(allocated_bytes() - before, 64 << 10)

    def test_file_systems_give_the_files_d88info_lists(self):
        # An FM Towns disk (FAT12) and an FM-7 disk (F-BASIC), both real,
        # and a raw 2D Hu-BASIC disk: the table in record 14 (cluster 0 ->
        # 1, 1 the system chain's end, 2 an end using records 0..1), the
        # directory from record 16 with GAME.Bin, machine code and
        # read-only, 300 bytes loaded at 0x3000 and run at 0x3010,
        # 1986-07-15 21:05, in cluster 2.
        hu = bytearray(b"\xE5" * (80 * 16 * 256))
        hu[14 * 256:15 * 256] = bytes([0x01, 0x8F, 0x81]) + bytes(253)
        hu[16 * 256:32 * 256] = b"\xFF" * (16 * 256)
        hu[16 * 256:16 * 256 + 32] = (b"\x41GAME         Bin\x20" + struct.pack("<HHH", 300, 0x3000, 0x3010)
                                      + bytes([0x86, 0x72, 0x15, 0x21, 0x05, 0x00, 0x02, 0x00]))
        with tempfile.TemporaryDirectory() as folder:
            hu_path = os.path.join(folder, "hu.2d")
            with open(hu_path, "wb") as out:
                out.write(hu)
            for path in [os.path.join(os.environ["D88_IMAGES"], name)
                         for name in ("townsemu-util.d77", "77avemu-demo.d77")] + [hu_path]:
                self.file_system_is_as_listed(path)
        self.assertIsNone(d88.open(self.sample).disks[0].file_system)

    def file_system_is_as_listed(self, path):
        with self.subTest(image=os.path.basename(path)):
            printed = subprocess.run([os.environ["D88INFO"], "--json", "--files", path],
                                     check=True, capture_output=True).stdout
            listed = json.loads(printed)["disks"][0]["fileSystem"]
            file_system = d88.open(path).disks[0].file_system
            self.assertEqual((file_system.kind, file_system.label, file_system.free_bytes),
                             (listed["kind"], listed["label"], listed["freeBytes"]))
            self.assertEqual([(file.name, file.size, file.attributes, file.modified or None,
                               file.load_address, file.run_address,
                               hashlib.sha1(file.data).hexdigest()) for file in file_system.files],
                             [(file["name"], file["size"], file["attributes"], file["modified"],
                               file["loadAddress"], file["runAddress"], file["sha1"])
                              for file in listed["files"]])

    def test_disks_written_as_d88edit_writes_them(self):
        sample = d88.open(self.sample).disks[0]
        self.assertEqual(sample.to_d88(), self.sample_bytes)  # the sample is canonical
        joined = d88.join([self.chain, self.sample])
        with open(self.chain, "rb") as file:
            self.assertEqual(joined, file.read() + self.sample_bytes)
        with self.assertRaisesRegex(ValueError, "at most 64 disks"):
            d88.join([self.chain] * 33)

    def test_a_file_that_cant_be_read_raises_oserror(self):
        for path, error in ((os.path.join(self.work.name, "missing.d88"), FileNotFoundError),
                            (self.work.name, IsADirectoryError)):
            with self.subTest(path=path):
                with self.assertRaises(error):
                    d88.open(path)
                with self.assertRaises(error):
                    d88.inspect(path)

    def test_bytes_that_hold_no_image_raise_with_d88cuts_reason(self):
        for source, why in ((bytes(16), "its 16 bytes are too few for a disk header"),
                            (b"PK\x03\x04" + bytes(2000), "it looks like a ZIP archive")):
            with self.subTest(why=why):
                with self.assertRaises(d88.NotAnImageError) as raised:
                    d88.open(source)
                self.assertEqual(str(raised.exception), f"<bytes> is not a D88 image ({why})")
                self.assertIsInstance(raised.exception, ValueError)


if __name__ == "__main__":
    unittest.main()
