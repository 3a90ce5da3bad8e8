// The C library's copies, in the module built with bulk memory, in place of the library's own, which
// copy a word at a time: for the callers compiled before the module (the C++ library's strings), each is
// one instruction. The compiler lowers each builtin to that instruction, never to a call back here.
#if defined(__wasm_bulk_memory__)

#include <cstddef>

extern "C" void* memcpy(void* to, const void* from, std::size_t size)
{
    return __builtin_memcpy(to, from, size);
}
extern "C" void* memmove(void* to, const void* from, std::size_t size)
{
    return __builtin_memmove(to, from, size);
}
extern "C" void* memset(void* to, int byte, std::size_t size)
{
    return __builtin_memset(to, byte, size);
}
#endif // __wasm_bulk_memory__
