"""Builds the Python module d88 with CMake for pip (pyproject.toml).

The module is the CMake target d88_python (python/CMakeLists.txt), built in
build/python-package/ with the tools it is made of; its type stubs go
beside it. The version is the project's, from CMakeLists.txt.
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = ROOT / "build" / "python-package"
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                        "-DBUILD_TESTING=OFF", f"-DPython_EXECUTABLE={sys.executable}"], check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "d88_python",
                        "--parallel", str(os.cpu_count() or 1)], check=True)
        suffix = ".pyd" if sys.platform == "win32" else ".so"
        built = next((build / "python").glob(f"d88*{suffix}"), None)
        if built is None:
            sys.exit("the Python module was not built: CMake found no pybind11 "
                     "(Debian: pybind11-dev python3-dev)")
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)
        shutil.copyfile(ROOT / "python" / "d88.pyi", target.parent / "d88.pyi")


version = re.search(r"project\(d88cut VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text())[1]
setup(version=version, ext_modules=[Extension("d88", sources=[])], cmdclass={"build_ext": CMakeBuild})
