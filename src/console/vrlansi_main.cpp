// vrlansi INPUT [OUTPUT]: renders a file through the console engine (to be written).
int main() { return 1; }
