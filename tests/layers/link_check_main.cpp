// A program that pulls in every object file of one layer's library and
// links it against the layers under it alone: a call into a layer above
// leaves a symbol undefined, and the build fails.
int main() { return 0; }
