# Debian's clang for WebAssembly with WASI's C library and Debian's wasm libc++.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_CXX_COMPILER ${MORVANE_WASM_CXX})
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
# The compiler's checks build a library: a program would need its entry point decided first.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# An archive of the compiler's bitcode, for the link-time optimisation: Debian's binutils index it with no
# plugin, and the linker reads it as it is.
set(CMAKE_CXX_COMPILER_AR /usr/bin/ar)
set(CMAKE_CXX_COMPILER_RANLIB /usr/bin/ranlib)
