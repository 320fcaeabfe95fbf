// The least a program can cost: it starts and exits. A one-text textdump run is
// measured against it.
int main() {
  return 0;
}
