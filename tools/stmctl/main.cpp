#include <cstdio>
int wmain() { std::puts("{}"); return 0; }
