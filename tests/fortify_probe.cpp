// Built with the project's flags, reads into a 4-byte buffer as many bytes as
// its argument has characters. Where the C library's calls are fortified, a
// read of more than 4 stops the program before anything is read ("buffer
// overflow detected"); elsewhere it reads standard input and exits 0.
#include <unistd.h>

#include <array>
#include <string_view>

int main(int argc, char** argv)
{
    std::array<char, 4> buffer{};
    const std::size_t wanted = argc > 1 ? std::string_view(argv[1]).size() : 0;
    return read(STDIN_FILENO, buffer.data(), wanted) < 0 ? 1 : 0;
}
