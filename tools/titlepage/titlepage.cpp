// Build step: turns the plain title page into the stored form the program
// reads (every byte but the line feed bit-inverted).
// Usage: titlepage PLAIN STORED
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "app/title_screen.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: titlepage PLAIN STORED\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "titlepage: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string plain((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string stored = tram::app::invertTitleText(plain);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(stored.data(), static_cast<std::streamsize>(stored.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "titlepage: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
