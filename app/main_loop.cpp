// Placeholder until the shell lands.
int RunProgram() { return 0; }
