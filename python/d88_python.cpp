// The Python module `d88`: a D88 image as the reader sees it (its disks,
// each disk's tracks and their records, with their data) and d88info's JSON
// document of it, from the C++ library through pybind11. The image's bytes
// are read once and held by the Image; every other object is made from
// them when asked for.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "d88/byte_source.h"
#include "d88/coding.h"
#include "d88/d88_image.h"
#include "d88/d88_writer.h"
#include "d88/format.h"
#include "d88/image_file_check.h"
#include "d88/raw_image.h"
#include "fs/file_system.h"
#include "info/listing.h"
#include "plan/extraction_plan.h"
#include "plan/system_disk_walk.h"
#include "text/shift_jis.h"

namespace py = pybind11;

namespace {

// What d88.open() raises for bytes that hold no image, with the sentence
// d88cut gives them.
struct NotAnImage : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One record of a track, in the order the track's walk visits them.
struct Record {
  int c = 0, h = 0, r = 0, n = 0;
  int count = 0, density = 0, deleted = 0, status = 0;
  std::int64_t offset = 0;  // its header's offset in the file
  py::bytes data;           // its data as far as the file holds it
};

struct Track {
  int index = 0;
  std::int64_t offset = 0;  // its track table entry
  std::vector<Record> records;
};

// The bytes of an image and the reader on them, shared by its disks. The
// bytes are a Python bytes object, which never changes and is kept alive
// here, so that the reader may use them without the interpreter's lock.
struct Source {
  std::string name;
  py::bytes held;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  d88::D88Image image;
  // A raw sector image is read as the D88 disk that holds its sectors,
  // made here; its records' data then lie in these bytes.
  std::vector<std::uint8_t> rawDisk;
  bool raw = false;

  // Opens the image on the bytes, a raw sector image as its D88 disk, and
  // says whether they are one, and if not why (as d88cut says it).
  d88::ImageFileCheck open() {
    image.openBytes(data, size);
    const d88::ImageFileCheck check = d88::checkImageFile(image);
    if (check.raw && d88::openRawImage(image, *check.raw, &rawDisk, &image)) raw = true;
    return check;
  }
  // The bytes the open image's offsets are of.
  const std::uint8_t* readBytes() const { return raw ? rawDisk.data() : data; }
};

// A file of a disk's file system, as its directory lists it.
struct File {
  std::shared_ptr<Source> source;
  int disk = 0;
  std::shared_ptr<const FileSystem> fileSystem;
  std::size_t index = 0;  // in fileSystem->files

  const DiskFile& entry() const { return fileSystem->files[index]; }
  std::string name() const { return utf8FromShiftJis(entry().shownBytes); }
  py::bytes nameBytes() const { return py::bytes(entry().shownBytes); }
  std::vector<std::tuple<int, int, int, int, int>> sectors() const {
    std::vector<std::tuple<int, int, int, int, int>> runs;
    for (const SectorRun& run : entry().sectors)
      runs.emplace_back(run.track, run.c, run.h, run.r, run.count);
    return runs;
  }
  py::bytes data() const;
};

struct FileSystemView {
  std::shared_ptr<Source> source;
  int disk = 0;
  std::shared_ptr<const FileSystem> fileSystem;

  std::vector<File> files() const {
    std::vector<File> all;
    for (std::size_t i = 0; i < fileSystem->files.size(); ++i)
      all.push_back({source, disk, fileSystem, i});
    return all;
  }
};

struct Disk {
  std::shared_ptr<Source> source;
  int index = 0;
  std::int64_t offset = 0;
  py::bytes nameBytes;
  std::string name;
  int media = 0;
  bool writeProtected = false;
  std::uint32_t sizeField = 0;

  // The disk's file system, or none where none is recognised.
  std::optional<FileSystemView> fileSystem() const {
    d88::D88Image& image = source->image;
    if (!image.selectDisk(index)) return std::nullopt;
    std::optional<FileSystem> read = readFileSystem(image);
    if (!read) return std::nullopt;
    return FileSystemView{source, index, std::make_shared<const FileSystem>(std::move(*read))};
  }

  // The disk as a D88 file of its own, as `d88edit split` writes it.
  py::bytes toD88() const {
    d88::DiskToWrite disk;
    std::string why;
    std::optional<std::vector<std::uint8_t>> file;
    if (d88::readDiskToWrite(source->image, index, &disk)) file = d88::writeD88({disk}, &why);
    if (!file)
      throw std::invalid_argument("disk " + std::to_string(index) + " can't be written: " + why);
    return py::bytes(reinterpret_cast<const char*>(file->data()), file->size());
  }

  // The present tracks, each with the records of its walk.
  std::vector<Track> tracks() const {
    d88::D88Image& image = source->image;
    std::vector<Track> result;
    if (!image.selectDisk(index)) return result;
    std::vector<int> present;
    for (int track = 0; track < d88::D88Image::kTrackCount; ++track) {
      if (image.trackPresent(track)) present.push_back(track);
    }
    const d88::SharedWalks walks = image.walkTracks(present);
    const std::uint8_t* header = image.diskHeader();
    for (const int index : present) {
      Track track;
      track.index = index;
      track.offset = d88::decodeFixed32(header + d88::format::kTrackTableOffset + 4 * index);
      const d88::SharedWalks::Walk& walk = walks.walks[static_cast<std::size_t>(index)];
      for (int at = walk.first, left = walk.length; at >= 0 && left > 0; --left) {
        const d88::TrackRecord stored = walks.record(at);
        Record record;
        record.c = stored.c;
        record.h = stored.h;
        record.r = stored.r;
        record.n = stored.n;
        record.count = stored.count;
        record.density = stored.density;
        record.deleted = stored.deleted;
        record.status = stored.status;
        record.offset = stored.headerOffset;
        if (stored.dataPresent > 0) {
          const auto dataAt =
              static_cast<std::size_t>(stored.headerOffset) + d88::D88Image::kSectorHeaderSize;
          record.data = py::bytes(reinterpret_cast<const char*>(source->readBytes()) + dataAt,
                                  static_cast<std::size_t>(stored.dataPresent));
        }
        track.records.push_back(std::move(record));
        at = walks.records[static_cast<std::size_t>(at)].next;
      }
      result.push_back(std::move(track));
    }
    return result;
  }
};

py::bytes File::data() const {
  d88::D88Image& image = source->image;
  if (!image.selectDisk(disk)) return py::bytes();
  std::int64_t missing = 0;
  const std::vector<std::uint8_t> bytes = readFileBytes(image, *fileSystem, entry(), &missing);
  return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

struct Image {
  std::shared_ptr<Source> source;
  std::vector<Disk> disks;
  std::string format() const { return source->raw ? "raw" : "d88"; }
};

// What d88cut makes of an image, without writing a file.
struct CutResult {
  int recognised = 0;                 // the system disks found
  py::dict files;                     // name: bytes, in the plan's order; the last system disk's
  std::vector<std::string> warnings;  // the lines d88cut writes to standard error
};

// The bytes of `given`: a bytes object as it is, another bytes-like object
// copied into one, or the file at a path (str or os.PathLike) read by
// Python's open(), whose OSError an unreadable file raises.
std::shared_ptr<Source> sourceOf(const py::object& given) {
  auto source = std::make_shared<Source>();
  const py::module_ builtins = py::module_::import("builtins");
  if (py::isinstance<py::bytes>(given)) {
    source->held = py::reinterpret_borrow<py::bytes>(given);
    source->name = "<bytes>";
  } else if (py::isinstance<py::bytearray>(given) || py::isinstance<py::memoryview>(given)) {
    source->held = builtins.attr("bytes")(given);
    source->name = "<bytes>";
  } else {
    const py::object path = py::module_::import("os").attr("fspath")(given);
    const py::object file = builtins.attr("open")(path, "rb");
    try {
      source->held = file.attr("read")();
    } catch (...) {
      file.attr("close")();
      throw;
    }
    file.attr("close")();
    source->name = py::str(path);
  }
  char* bytes = nullptr;
  Py_ssize_t size = 0;
  PyBytes_AsStringAndSize(source->held.ptr(), &bytes, &size);
  source->data = reinterpret_cast<const std::uint8_t*>(bytes);
  source->size = static_cast<std::size_t>(size);
  return source;
}

Image openImage(const py::object& given) {
  Image result;
  result.source = sourceOf(given);
  const d88::ImageFileCheck check = result.source->open();
  if (!check.isImage) {
    throw NotAnImage(d88::notAnImageSentence(result.source->name, check));
  }
  d88::D88Image& image = result.source->image;
  for (int index = 0; index < image.diskCount(); ++index) {
    if (!image.selectDisk(index)) continue;
    Disk disk;
    disk.source = result.source;
    disk.index = index;
    disk.offset = image.diskFileOffset(index);
    const std::string name = image.diskName();
    disk.nameBytes = py::bytes(name);
    disk.name = utf8FromShiftJis(name);
    disk.media = image.mediaType();
    disk.writeProtected = image.diskHeader()[d88::format::kWriteProtectOffset] != 0;
    disk.sizeField = image.diskSizeField();
    result.disks.push_back(std::move(disk));
  }
  return result;
}

// The path that `given` names, as the system takes it and as Python shows it;
// nothing for bytes-like objects, which hold an image themselves.
std::optional<std::pair<std::string, std::string>> pathOf(const py::object& given) {
  if (py::isinstance<py::bytes>(given) || py::isinstance<py::bytearray>(given) ||
      py::isinstance<py::memoryview>(given)) {
    return std::nullopt;
  }
  const py::module_ os = py::module_::import("os");
  const py::object path = os.attr("fspath")(given);
  return std::make_pair(os.attr("fsencode")(path).cast<std::string>(),
                        os.attr("fsdecode")(path).cast<std::string>());
}

// Files up to this size are read whole by inspect(), in one read, into room
// that each thread keeps for the next file, up to kKeptRoom, as d88info
// reads the files of a collection.
constexpr std::int64_t kReadWhole = std::int64_t{16} << 20;
constexpr std::size_t kKeptRoom = std::size_t{2} << 20;

// d88info's JSON document of `given`, as Python objects. A path is read as
// d88info reads it (a small file whole, in one read; a large one as the
// report's passes go), with the interpreter's lock let go; a path that
// can't be opened so is read with Python's open(), whose OSError an
// unreadable file raises.
py::object inspect(const py::object& given, bool listing, bool compat) {
  ListingOptions options;
  options.json = true;
  options.sectors = listing;
  options.compat = compat;
  std::string document;
  if (const auto path = pathOf(given)) {
    py::gil_scoped_release unlocked;
    thread_local std::vector<std::uint8_t> room;
    d88::D88Image image;
    int error = 0;
    std::unique_ptr<d88::ByteSource> file = d88::openFileSource(path->first.c_str(), &error);
    const std::int64_t size = file != nullptr ? file->size() : 0;
    bool opened = false;
    if (file != nullptr && size <= kReadWhole) {
      room.resize(static_cast<std::size_t>(size));
      opened = file->readAt(0, reinterpret_cast<char*>(room.data()), size) == size &&
               image.openBytes(room.data(), room.size());
    }
    if (file != nullptr && !opened) {
      file.reset();
      opened = image.open(path->first.c_str());
    }
    if (opened) {
      ImageOutcome outcome;
      document = listingText(image, path->second, options, &outcome);
    }
    if (room.capacity() > kKeptRoom) room = std::vector<std::uint8_t>();
  }
  if (document.empty()) {
    const std::shared_ptr<Source> source = sourceOf(given);
    py::gil_scoped_release unlocked;
    d88::D88Image image;
    image.openBytes(source->data, source->size);  // the listing reads a raw image itself
    ImageOutcome outcome;
    document = listingText(image, source->name, options, &outcome);
  }
  return py::module_::import("json").attr("loads")(document);
}

CutResult cutImage(const py::object& given) {
  const std::shared_ptr<Source> source = sourceOf(given);
  CutInMemory made;
  {
    py::gil_scoped_release unlocked;
    source->open();
    made = cutInMemory(source->image, source->name);
  }
  CutResult result;
  result.recognised = made.recognised;
  result.warnings = std::move(made.warnings);
  for (const auto& [name, bytes] : made.files) {
    result.files[py::str(name)] =
        py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  return result;
}

// The disks of `sources`, in order, as one D88 chain, as `d88edit join`
// writes it.
py::bytes joinImages(const std::vector<py::object>& sources) {
  std::vector<std::uint8_t> chain;
  std::size_t disks = 0;
  for (const py::object& given : sources) {
    const Image image = openImage(given);
    for (const Disk& each : image.disks) {
      if (disks == d88::D88Image::kMaxDisks) {
        throw std::invalid_argument("a chain holds at most 64 disks");
      }
      d88::DiskToWrite disk;
      std::string why;
      if (!d88::readDiskToWrite(image.source->image, each.index, &disk) ||
          !d88::appendD88Disk(disk, disks, &chain, &why)) {
        throw std::invalid_argument(image.source->name + " disk " + std::to_string(each.index) +
                                    " can't be written: " + why);
      }
      ++disks;
    }
  }
  return py::bytes(reinterpret_cast<const char*>(chain.data()), chain.size());
}

}  // namespace

PYBIND11_MODULE(d88, module) {
  module.doc() = "D88 floppy-disk images: their disks, tracks and records, and d88info's report";
  py::register_exception<NotAnImage>(module, "NotAnImageError", PyExc_ValueError);
  py::class_<Record>(module, "Record", "One record of a track: its header's fields and its data")
      .def_readonly("c", &Record::c)
      .def_readonly("h", &Record::h)
      .def_readonly("r", &Record::r)
      .def_readonly("n", &Record::n)
      .def_readonly("count", &Record::count, "the track's record count as this record says it")
      .def_readonly("density", &Record::density, "0x00 MFM, 0x40 FM")
      .def_readonly("deleted", &Record::deleted, "0x10: the deleted-data mark")
      .def_readonly("status", &Record::status, "the controller's status byte")
      .def_readonly("offset", &Record::offset, "the file offset of the record's header")
      .def_readonly("data", &Record::data, "the data, as far as the file holds it")
      .def("__repr__", [](const Record& record) {
        return "<d88.Record C " + std::to_string(record.c) + " H " + std::to_string(record.h) +
               " R " + std::to_string(record.r) + " N " + std::to_string(record.n) + ">";
      });
  py::class_<Track>(module, "Track", "A present track and the records its walk visits")
      .def_readonly("index", &Track::index)
      .def_readonly("offset", &Track::offset, "its track table entry, from the disk's header")
      .def_readonly("records", &Track::records);
  py::class_<File>(module, "File", "A file of a disk's file system, as its directory lists it")
      .def_property_readonly("name", &File::name, "its name, folders first, decoded from Shift_JIS")
      .def_property_readonly("name_bytes", &File::nameBytes, "the same as stored, padding dropped")
      .def_property_readonly(
          "attributes", [](const File& file) { return file.entry().attributes; },
          "FAT12's r read-only, h hidden, s system, a archive, d folder; the BASICs' words")
      .def_property_readonly(
          "is_folder", [](const File& file) { return file.entry().folder; },
          "a folder, whose files follow it")
      .def_property_readonly("size", [](const File& file) { return file.entry().size; })
      .def_property_readonly(
          "modified", [](const File& file) { return file.entry().modified; },
          "\"1990-01-02 12:34:56\", or \"\" where none is stored")
      .def_property_readonly(
          "load_address", [](const File& file) { return file.entry().loadAddress; },
          "where a machine-code file is loaded, where the format stores it (Hu-BASIC), else None")
      .def_property_readonly(
          "run_address", [](const File& file) { return file.entry().runAddress; },
          "where a machine-code file is run from, where the format stores it, else None")
      .def_property_readonly("sectors", &File::sectors,
                             "its runs of sectors in order: (track, c, h, r, count)")
      .def_property_readonly("damage", [](const File& file) { return file.entry().damage; })
      .def_property_readonly("data", &File::data,
                             "its bytes, zeros where a sector is missing or short");
  py::class_<FileSystemView>(module, "FileSystem", "The file system of a disk")
      .def_property_readonly("kind",
                             [](const FileSystemView& view) { return view.fileSystem->kind; })
      .def_property_readonly(
          "label",
          [](const FileSystemView& view) { return utf8FromShiftJis(view.fileSystem->labelBytes); })
      .def_property_readonly("free_bytes",
                             [](const FileSystemView& view) { return view.fileSystem->freeBytes; })
      .def_property_readonly("damage",
                             [](const FileSystemView& view) { return view.fileSystem->damage; })
      .def_property_readonly("files", &FileSystemView::files);
  py::class_<Disk>(module, "Disk", "One disk of an image, as its header describes it")
      .def_readonly("index", &Disk::index)
      .def_readonly("offset", &Disk::offset, "the file offset of its header")
      .def_readonly("name", &Disk::name, "the name field decoded from Shift_JIS")
      .def_readonly("name_bytes", &Disk::nameBytes, "the name field up to its first zero byte")
      .def_readonly("media", &Disk::media, "0x00 2D, 0x10 2DD, 0x20 2HD")
      .def_readonly("write_protected", &Disk::writeProtected)
      .def_readonly("size_field", &Disk::sizeField)
      .def_property_readonly("tracks", &Disk::tracks, "the present tracks, read when asked for")
      .def_property_readonly("file_system", &Disk::fileSystem,
                             "its file system, or None where none is recognised")
      .def("to_d88", &Disk::toD88,
           "The disk as a D88 file of its own, as d88edit split writes it.");
  py::class_<Image>(module, "Image", "A D88 image file: its chain of disks")
      .def_readonly("disks", &Image::disks)
      .def_property_readonly("format", &Image::format,
                             "\"d88\", or \"raw\" for a raw sector image read as one disk");
  py::class_<Cut>(module, "Cut", "One of d88cut's seven cuts: a run of sectors into a file")
      .def_readonly("name", &Cut::name)
      .def_readonly("track", &Cut::track)
      .def_readonly("c", &Cut::c)
      .def_readonly("h", &Cut::h)
      .def_readonly("r", &Cut::r)
      .def_readonly("n", &Cut::n)
      .def_readonly("skip", &Cut::skip, "the run's bytes before the file's")
      .def_readonly("length", &Cut::length, "the file's bytes");
  py::class_<CutResult>(module, "CutResult", "What d88cut makes of an image")
      .def_readonly("recognised", &CutResult::recognised, "the system disks found")
      .def_readonly("files", &CutResult::files,
                    "name: bytes, the last system disk's, in the plan's order")
      .def_readonly("warnings", &CutResult::warnings, "the lines d88cut writes to standard error");
  module.def("join", &joinImages, py::arg("sources"),
             "The disks of the images given, in order, as one D88 chain (at most 64 disks), as "
             "d88edit join writes it.");
  module.def("plan", &extractionPlan, "d88cut's seven cuts, in the order it makes them.");
  module.def("cut", &cutImage, py::arg("source"),
             "The files d88cut would write for the image, and its warnings; nothing is written.");
  module.def("open", &openImage, py::arg("source"),
             "Opens a D88 image or a raw sector image: a path (str or os.PathLike) or its "
             "bytes. Raises OSError when the file can't be read, NotAnImageError when it holds "
             "no image.");
  module.def("inspect", &inspect, py::arg("source"), py::arg("listing") = false,
             py::arg("compat") = false,
             "d88info --json of the image (with -s when listing, --compat when compat), as "
             "Python objects.");
}
