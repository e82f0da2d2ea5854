// Peoplex: a contacts directory. Arguments are ignored; everything happens in RunProgram.
int RunProgram();

int main() { return RunProgram(); }
