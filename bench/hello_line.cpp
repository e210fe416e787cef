// The baseline of the start-up benchmark: a C++ program that prints a line.
#include <iostream>

int main() {
    std::cout << "varn_pit 0\n";
    return 0;
}
