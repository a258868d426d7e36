/*
 * Wraps SQLite's C API in owning objects that throw SqliteError when a call fails. A Database owns
 * the connection. Statements and Transactions keep a reference to it and report failures through
 * its fail(), which reads the connection's latest message, so the Database must outlive them. A
 * Statement is bound, stepped until done, then reset before reuse; run() does all three for
 * statements that return no rows. A Transaction holds BEGIN IMMEDIATE until commit(), and its
 * destructor rolls back otherwise.
 */
#include "reviews/sqlite_db.h"

namespace tovek {

Database::Database(const std::filesystem::path& file, int flags) {
  sqlite3* raw = nullptr;
  // The extended-code flag is OR-ed into whatever the caller passes, so no choice of `flags` can
  // turn it off.
  const int opened = sqlite3_open_v2(file.c_str(), &raw, flags | SQLITE_OPEN_EXRESCODE, nullptr);
  db_.reset(raw);  // a handle comes back even on failure and must be closed
  if (opened != SQLITE_OK) {
    throw SqliteError(raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(opened));
  }
}

void Database::exec(const char* sql) {
  if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
}

void Database::fail(const char* doing) const {
  throw SqliteError(std::string(sqlite3_errmsg(db_.get())) + " (" + doing + ")");
}

Statement::Statement(Database& db, std::string_view sql) : db_(db) {
  sqlite3_stmt* raw = nullptr;
  // The explicit size means `sql` needs no terminator. With a null tail pointer, any text after
  // the first statement is silently not compiled.
  const int prepared = sqlite3_prepare_v3(db.get(), sql.data(), static_cast<int>(sql.size()),
                                          SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
  statement_.reset(raw);
  if (prepared != SQLITE_OK) db.fail("prepare");
}

Statement& Statement::bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(statement_.get(), index, value) != SQLITE_OK) db_.fail("bind");
  return *this;
}

Statement& Statement::bind(int index, double value) {
  if (sqlite3_bind_double(statement_.get(), index, value) != SQLITE_OK) db_.fail("bind");
  return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so `text` may view a temporary that is
  // gone before the statement steps.
  if (sqlite3_bind_text64(statement_.get(), index, text.data(), text.size(), SQLITE_TRANSIENT,
                          SQLITE_UTF8) != SQLITE_OK) {
    db_.fail("bind");
  }
  return *this;
}

bool Statement::step() {
  const int stepped = sqlite3_step(statement_.get());
  if (stepped == SQLITE_ROW) return true;
  if (stepped == SQLITE_DONE) return false;
  // fail() is [[noreturn]], so control never falls off the end of this function; the message names
  // the statement's SQL text.
  db_.fail(sqlite3_sql(statement_.get()));
}

void Statement::run() {
  while (step()) {
  }
  // reset() also clears the bindings, so each later run must bind every parameter again, or the
  // unbound ones read as NULL.
  reset();
}

void Statement::reset() {
  // The result is ignored because it repeats the last step's error, and step() has already thrown
  // for that.
  sqlite3_reset(statement_.get());
  sqlite3_clear_bindings(statement_.get());
}

std::int64_t Statement::integer(int column) const {
  return sqlite3_column_int64(statement_.get(), column);
}

double Statement::real(int column) const {
  return sqlite3_column_double(statement_.get(), column);
}

std::string Statement::text(int column) const {
  return std::string(view(column));
}

std::string_view Statement::view(int column) const {
  const auto* bytes = sqlite3_column_text(statement_.get(), column);
  const int size = sqlite3_column_bytes(statement_.get(), column);
  // A NULL column yields a null pointer and so an empty view, the same as ''; is_null() tells the
  // two apart.
  return bytes != nullptr ? std::string_view(reinterpret_cast<const char*>(bytes), size)
                          : std::string_view();
}

bool Statement::is_null(int column) const {
  return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL;
}

Transaction::Transaction(Database& db) : db_(db) {
  db_.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
  // Errors are ignored here because the destructor may run while an exception unwinds.
  if (open_) sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
  // If COMMIT throws, `open_` stays true and the destructor still rolls back.
  db_.exec("COMMIT");
  open_ = false;
}

}  // namespace tovek
