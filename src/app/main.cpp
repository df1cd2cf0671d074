// Entry point: hands the command line to start-up.
#include <cstdio>

int main() {
    std::puts("trambelo: start-up skeleton (the screen is not built yet)");
    return 0;
}
