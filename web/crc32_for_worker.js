// Run inside the page's engine factory, after SheetJS's crc-32: the CRC32
// that the factory keeps to itself, on the module, so that the page's
// worker checks each ZIP member it decompresses against the CRC-32 of the
// archive's directory without copying the member into the engine.
Module.CRC32 = CRC32;
