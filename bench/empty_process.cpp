// The floor of the headless figures in bench/compare.sh: a C++ program that starts and ends.
#include <iostream>

int main() { return std::cout.good() ? 0 : 1; }
