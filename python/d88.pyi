# Type stubs of the module d88 (python/d88_python.cpp).
import os
from typing import Optional, Sequence, Union

Source = Union[str, os.PathLike[str], bytes, bytearray, memoryview]

class NotAnImageError(ValueError):
    """The bytes hold no D88 image; the message says why, as d88cut does."""

class Record:
    """One record of a track: its header's fields and its data."""
    c: int
    h: int
    r: int
    n: int
    count: int
    density: int
    deleted: int
    status: int
    offset: int
    data: bytes

class Track:
    """A present track and the records its walk visits."""
    index: int
    offset: int
    records: list[Record]

class File:
    """A file of a disk's file system, as its directory lists it."""
    @property
    def name(self) -> str: ...
    @property
    def name_bytes(self) -> bytes: ...
    @property
    def attributes(self) -> str: ...
    @property
    def size(self) -> int: ...
    @property
    def modified(self) -> str: ...
    @property
    def sectors(self) -> list[tuple[int, int, int, int, int]]: ...
    @property
    def damage(self) -> list[str]: ...
    @property
    def data(self) -> bytes: ...

class FileSystem:
    """The file system of a disk."""
    @property
    def kind(self) -> str: ...
    @property
    def label(self) -> str: ...
    @property
    def free_bytes(self) -> int: ...
    @property
    def damage(self) -> list[str]: ...
    @property
    def files(self) -> list[File]: ...

class Disk:
    """One disk of an image, as its header describes it."""
    index: int
    offset: int
    name: str
    name_bytes: bytes
    media: int
    write_protected: bool
    size_field: int
    @property
    def tracks(self) -> list[Track]: ...
    @property
    def file_system(self) -> Optional[FileSystem]: ...
    def to_d88(self) -> bytes: ...

class Image:
    """A D88 image file: its chain of disks."""
    disks: list[Disk]
    @property
    def format(self) -> str: ...

class Cut:
    """One of d88cut's seven cuts: a run of sectors into a file."""
    name: str
    track: int
    c: int
    h: int
    r: int
    n: int
    skip: int
    length: int

class CutResult:
    """What d88cut makes of an image."""
    recognised: int
    files: dict[str, bytes]
    warnings: list[str]

def open(source: Source) -> Image: ...
def inspect(source: Source, listing: bool = False, compat: bool = False) -> dict: ...
def join(sources: Sequence[Source]) -> bytes: ...
def plan() -> list[Cut]: ...
def cut(source: Source) -> CutResult: ...
