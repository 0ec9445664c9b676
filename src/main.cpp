// Placeholder entry until the terminal front end lands.
int main() {
  return 0;
}
