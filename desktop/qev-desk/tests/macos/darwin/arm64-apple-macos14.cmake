# Cross build for the Mac (Apple Silicon, macOS 14 and newer) on Linux with
# Debian's clang and ld64.lld, against the SDK that make_sysroot.sh assembles:
#   cmake -DCMAKE_TOOLCHAIN_FILE=.../arm64-apple-macos14.cmake -DQEV_DARWIN_SDK=FOLDER ...
# It stands in for the Mac until one is available: the same CMake files take
# their APPLE branches, and every object and executable is arm64 Mach-O.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_VERSION 23.0)
set(CMAKE_SYSTEM_PROCESSOR arm64)

if(NOT QEV_DARWIN_SDK)
  set(QEV_DARWIN_SDK "$ENV{QEV_DARWIN_SDK}")
endif()
if(NOT EXISTS "${QEV_DARWIN_SDK}/SDKSettings.json")
  message(FATAL_ERROR "QEV_DARWIN_SDK names no SDK made by make_sysroot.sh: \"${QEV_DARWIN_SDK}\"")
endif()
# try_compile projects configure with this file again and need the folder too.
set(ENV{QEV_DARWIN_SDK} "${QEV_DARWIN_SDK}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QEV_DARWIN_SDK)

set(CMAKE_OSX_SYSROOT "${QEV_DARWIN_SDK}" CACHE PATH "")
set(CMAKE_OSX_ARCHITECTURES arm64 CACHE STRING "")
set(CMAKE_OSX_DEPLOYMENT_TARGET 14.0 CACHE STRING "")

find_program(QEV_DARWIN_CLANG NAMES clang-14 clang REQUIRED)
find_program(QEV_DARWIN_CLANGXX NAMES clang++-14 clang++ REQUIRED)
set(_qev_target arm64-apple-macos14)
foreach(_lang C CXX OBJC OBJCXX ASM)
  set(CMAKE_${_lang}_COMPILER_TARGET ${_qev_target})
endforeach()
set(CMAKE_C_COMPILER "${QEV_DARWIN_CLANG}")
set(CMAKE_OBJC_COMPILER "${QEV_DARWIN_CLANG}")
set(CMAKE_ASM_COMPILER "${QEV_DARWIN_CLANG}")
set(CMAKE_CXX_COMPILER "${QEV_DARWIN_CLANGXX}")
set(CMAKE_OBJCXX_COMPILER "${QEV_DARWIN_CLANGXX}")
set(CMAKE_CXX_FLAGS_INIT "-stdlib=libc++")
set(CMAKE_OBJCXX_FLAGS_INIT "-stdlib=libc++")
# The compiler's builtins come from the SDK folder (make_sysroot.sh says why).
foreach(_kind EXE SHARED MODULE)
  set(CMAKE_${_kind}_LINKER_FLAGS_INIT
      "-fuse-ld=lld -stdlib=libc++ ${QEV_DARWIN_SDK}/usr/lib/darwin/libclang_rt.osx.a")
endforeach()
find_program(CMAKE_AR NAMES llvm-ar-14 llvm-ar REQUIRED)
find_program(CMAKE_RANLIB NAMES llvm-ranlib-14 llvm-ranlib REQUIRED)
find_program(CMAKE_INSTALL_NAME_TOOL NAMES llvm-install-name-tool-14 llvm-install-name-tool REQUIRED)

# Libraries, headers and packages come from the SDK and its Homebrew prefix
# only; programs are the build machine's.
set(CMAKE_FIND_ROOT_PATH "${QEV_DARWIN_SDK}")
set(CMAKE_PREFIX_PATH /opt/homebrew)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(OPENSSL_ROOT_DIR /opt/homebrew/opt/openssl@3)
set(ENV{PKG_CONFIG_LIBDIR} "${QEV_DARWIN_SDK}/opt/homebrew/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${QEV_DARWIN_SDK}")
# The environment's library folders are the build machine's.
set(ENV{LIBRARY_PATH} "")

# GoogleTest for the target, built from Debian's sources.
set(QEV_GOOGLETEST_SOURCES /usr/src/googletest)
