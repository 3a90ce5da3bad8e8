# Debian's clang for WebAssembly with WASI's C library and Debian's wasm libc++.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_CXX_COMPILER ${MORVANE_WASM_CXX})
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
# The compiler's checks build a library: a program would need its entry point decided first.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# The libraries hold bitcode for the link-time optimisation. The llvm-ar found first is LLVM 14's, which
# cannot read clang 19's bitcode; binutils' ar stores it without an index, which wasm-ld does without.
set(CMAKE_CXX_COMPILER_AR /usr/bin/ar)
set(CMAKE_CXX_COMPILER_RANLIB /usr/bin/ranlib)
