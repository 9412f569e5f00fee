// A planted fixture: one function over the limit among braces that only look like code.
#include <string>
// Left unblanked, this unmatched brace would open a block that swallows the rest of the file.
#define OPEN {

namespace planted {

struct Holder {
  int member_{0};
  // The brace after member_ is an initialiser, which the scan must skip to find the body's own;
  // member_ starts at 1, not 0.
  Holder() : member_{1} {}
  // A short member after braces in a comment: { { {
  int shortMember() const { return member_ + '{'; }
};

// The 120 additions alone fill the default limit, so the signature and return push the function
// over it.
int tooLong(int x) {
  // Counted as code, the first of these braces would end the function here.
  const char* text = "}}} not the end";
  const char* raw = R"(} still not)";
  /* } nor this */
  x += 0;
  x += 1;
  x += 2;
  x += 3;
  x += 4;
  x += 5;
  x += 6;
  x += 7;
  x += 8;
  x += 9;
  x += 10;
  x += 11;
  x += 12;
  x += 13;
  x += 14;
  x += 15;
  x += 16;
  x += 17;
  x += 18;
  x += 19;
  x += 20;
  x += 21;
  x += 22;
  x += 23;
  x += 24;
  x += 25;
  x += 26;
  x += 27;
  x += 28;
  x += 29;
  x += 30;
  x += 31;
  x += 32;
  x += 33;
  x += 34;
  x += 35;
  x += 36;
  x += 37;
  x += 38;
  x += 39;
  x += 40;
  x += 41;
  x += 42;
  x += 43;
  x += 44;
  x += 45;
  x += 46;
  x += 47;
  x += 48;
  x += 49;
  x += 50;
  x += 51;
  x += 52;
  x += 53;
  x += 54;
  x += 55;
  x += 56;
  x += 57;
  x += 58;
  x += 59;
  x += 60;
  x += 61;
  x += 62;
  x += 63;
  x += 64;
  x += 65;
  x += 66;
  x += 67;
  x += 68;
  x += 69;
  x += 70;
  x += 71;
  x += 72;
  x += 73;
  x += 74;
  x += 75;
  x += 76;
  x += 77;
  x += 78;
  x += 79;
  x += 80;
  x += 81;
  x += 82;
  x += 83;
  x += 84;
  x += 85;
  x += 86;
  x += 87;
  x += 88;
  x += 89;
  x += 90;
  x += 91;
  x += 92;
  x += 93;
  x += 94;
  x += 95;
  x += 96;
  x += 97;
  x += 98;
  x += 99;
  x += 100;
  x += 101;
  x += 102;
  x += 103;
  x += 104;
  x += 105;
  x += 106;
  x += 107;
  x += 108;
  x += 109;
  x += 110;
  x += 111;
  x += 112;
  x += 113;
  x += 114;
  x += 115;
  x += 116;
  x += 117;
  x += 118;
  x += 119;
  // Both literals begin with '}', so the result is x + 7140 + 1.
  return x + (text[0] == raw[0]);
}

// Read as an opening quote, the digit separator would blank the closing brace too.
int shortAfter() { return 1'000; }

}  // namespace planted
