#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tovek {

// A failure reported by SQLite, with its own (English) text; callers put it under a Korean
// message before a user sees it.
class SqliteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One connection, closed when this object goes away. Every call that fails throws SqliteError.
class Database {
 public:
  // `flags` are sqlite3_open_v2's; the connection always has extended result codes.
  Database(const std::filesystem::path& file, int flags);

  sqlite3* get() const { return db_.get(); }
  // Runs fixed SQL text of this program, never text built from input.
  void exec(const char* sql);
  [[noreturn]] void fail(const char* doing) const;

 private:
  struct Close {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };
  std::unique_ptr<sqlite3, Close> db_;
};

// A prepared statement: values go in only through bind, so no input ever becomes SQL.
class Statement {
 public:
  Statement(Database& db, std::string_view sql);

  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, double value);
  Statement& bind(int index, std::string_view text);
  // Advances to the next row; false when the statement is done.
  bool step();
  // Runs a statement that returns no rows, then makes it ready to run again.
  void run();
  void reset();

  std::int64_t integer(int column) const;
  double real(int column) const;
  std::string text(int column) const;
  // The text of a column of the current row, valid until the next step or reset.
  std::string_view view(int column) const;
  bool is_null(int column) const;

 private:
  struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
  };
  Database& db_;
  std::unique_ptr<sqlite3_stmt, Finalize> statement_;
};

// BEGIN IMMEDIATE, so a writer waits for the write lock up front (within the busy timeout)
// rather than failing halfway; rolled back unless committed.
class Transaction {
 public:
  explicit Transaction(Database& db);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  void commit();

 private:
  Database& db_;
  bool open_ = true;
};

}  // namespace tovek
