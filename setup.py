"""Builds the landweave Python package with the project's own CMake build: the extension
module, the host library and the plug-in are compiled and installed into the package folder,
where the module finds them beside itself."""

import os
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE_DIR = Path(__file__).resolve().parent


class CMakeBuild(build_ext):
    def build_extension(self, ext: Extension) -> None:
        package_dir = Path(self.get_ext_fullpath(ext.name)).resolve().parent
        build_dir = Path(self.build_temp).resolve() / "cmake"
        jobs = str(os.cpu_count() or 1)
        subprocess.run(["cmake", "-S", str(SOURCE_DIR), "-B", str(build_dir),
                        "-DCMAKE_BUILD_TYPE=Release", "-DLANDWEAVE_TESTS=OFF",
                        "-DLANDWEAVE_BENCH=OFF", "-DLANDWEAVE_PYTHON=ON",
                        f"-DPython3_EXECUTABLE={sys.executable}",
                        f"-DLANDWEAVE_PYTHON_INSTALL_DIR={package_dir.name}"], check=True)
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "_landweave", "maplayout",
                        "-j", jobs], check=True)
        subprocess.run(["cmake", "--install", str(build_dir), "--component", "python",
                        "--prefix", str(package_dir.parent)], check=True)


setup(ext_modules=[Extension("landweave._landweave", sources=[])], cmdclass={"build_ext": CMakeBuild})
