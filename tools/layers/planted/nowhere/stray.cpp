// A file in a folder the levels do not name.
