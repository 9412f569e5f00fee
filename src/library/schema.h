#pragma once
// The tables of library.db. The loudness store is made here too, so the one file has one
// schema whichever part of the program opens it first.
namespace quorvel::library {

// Every table, view, index and trigger, made when missing (IF NOT EXISTS throughout).
extern const char* const kSchemaSql;
// The names of the tables and views of that schema: a file holding anything else is
// another program's.
extern const char* const kOwnNames[];

}  // namespace quorvel::library
