// Writes the bundled sample stream: make_sample PATH
#include "tests/support/sample_stream.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample PATH\n");
        return 2;
    }
    std::string bytes = SampleStream();
    // Binary mode stops Windows from turning line feeds into CR LF.
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Flushing first brings buffered write errors into the exit code.
    return out.flush() ? 0 : 1;
}
