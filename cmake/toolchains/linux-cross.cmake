# Shared part of the cross toolchain files beside it: a Debian cross compiler for TOVA_TRIPLE, the
# libraries of that CPU from the multiarch folders (/usr/lib/TRIPLE, the :arch development
# packages), and qemu-user to run what the build and its tests start. The including file sets
# CMAKE_SYSTEM_PROCESSOR, TOVA_TRIPLE and TOVA_QEMU.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${TOVA_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TOVA_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${TOVA_TRIPLE})

# The multiarch libraries live under the host's own root: find_* looks there for libraries and
# packages of this CPU and runs the host's programs. The root's include folder is shared by every
# CPU (the CPU-specific headers are in /usr/include/TRIPLE, which the compiler searches itself).
set(CMAKE_FIND_ROOT_PATH /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)

# pkg-config reads this CPU's .pc files only (the architecture-free ones in /usr/share too).
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${TOVA_TRIPLE}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# "-L /": the multiarch C library and its loader are the ones under /; the cross toolchain's own
# copy in /usr/TRIPLE must not be mixed with them (thread starts crash).
find_program(TOVA_QEMU_PROGRAM ${TOVA_QEMU})
if(TOVA_QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TOVA_QEMU_PROGRAM} -L /)
endif()
