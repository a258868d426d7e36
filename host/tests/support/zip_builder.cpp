/*
 * Writes ZIP archives by hand around data that libzip compresses. pack builds a one-entry archive
 * in memory and lifts the checksum, method and compressed bytes out of its local header. zip_bytes
 * then lays down, in order, each local header with its data, the central directory and the end
 * record, bending the flags, checksum and declared size as each ZipEntry asks.
 */
#include "support/zip_builder.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <stdexcept>

#include "support/data_folder.h"

namespace tovek::testing {
namespace {

struct Packed {
  std::uint32_t crc;
  std::uint16_t method;
  std::string bytes;  // compressed data
};

std::uint32_t read_u32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  // Little-endian: bytes 50 4B 03 04 at `at` give 0x04034B50.
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::uint16_t read_u16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::string read_source(zip_source_t* source) {
  std::string bytes;
  if (zip_source_open(source) != 0) throw std::runtime_error("zip_source_open");
  char buffer[4096];
  for (zip_int64_t n; (n = zip_source_read(source, buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  zip_source_close(source);
  return bytes;
}

// Lets libzip build a one-entry archive in memory and takes its checksum and compressed data
// from the local header.
Packed pack(const std::string& data, bool deflate) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = zip_open_from_source(memory, ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("zip_open_from_source");
  // Keeps the memory source alive past zip_close, which would otherwise free it with the archive,
  // so the written bytes can be read back; it is freed below.
  zip_source_keep(memory);
  // With 0 as the last argument libzip leaves data to the caller, so data must stay valid until
  // zip_close, which happens inside this call.
  zip_source_t* content = zip_source_buffer(archive, data.data(), data.size(), 0);
  const zip_int64_t index = zip_file_add(archive, "x", content, 0);
  zip_set_file_compression(archive, index, deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 9);
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close");
  const std::string built = read_source(memory);
  zip_source_free(memory);

  const std::uint32_t size = read_u32(built, 18);
  // By the ZIP format, the local header is 30 fixed bytes followed by the name and the extra
  // field, whose lengths sit at offsets 26 and 28. The compressed size is at 18, the checksum at
  // 14 and the method at 8.
  const std::size_t start = 30 + read_u16(built, 26) + read_u16(built, 28);
  return {read_u32(built, 14), read_u16(built, 8), built.substr(start, size)};
}

void put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8 & 0xFF));
}

void put32(std::string& out, std::uint64_t value) {
  put16(out, static_cast<std::uint32_t>(value & 0xFFFF));
  put16(out, static_cast<std::uint32_t>(value >> 16 & 0xFFFF));
}

void put64(std::string& out, std::uint64_t value) {
  put32(out, value & 0xFFFFFFFF);
  put32(out, value >> 32);
}

// A 32-bit size field holding this value tells a reader to take the real size from the ZIP64 extra
// field.
constexpr std::uint64_t kNeedsZip64 = 0xFFFFFFFF;

bool is_ascii(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

struct Fields {
  std::uint16_t flags;
  std::uint16_t method;
  std::uint32_t crc;
  std::uint64_t compressed;
  std::uint64_t declared;
};

// The fields from "flags" to "name length" that both headers share, then the name length.
void put_common(std::string& out, const Fields& f, std::size_t name_length) {
  put16(out, f.flags);
  put16(out, f.method);
  put16(out, 0);       // time 00:00
  put16(out, 0x0021);  // date 1980-01-01
  put32(out, f.crc);
  put32(out, f.compressed);
  // A declared size of 5,000,000,000 is written here as 0xFFFFFFFF and carried in full by
  // zip64_extra.
  put32(out, f.declared >= kNeedsZip64 ? kNeedsZip64 : f.declared);
  put16(out, static_cast<std::uint32_t>(name_length));
}

std::string zip64_extra(std::uint64_t declared) {
  std::string extra;
  // Tag 0x0001 with 8 data bytes carries only the uncompressed size, 12 bytes in all.
  put16(extra, 0x0001);
  put16(extra, 8);
  put64(extra, declared);
  return extra;
}

}  // namespace

ZipEntry folder_entry(std::string name) {
  return ZipEntry{.name = std::move(name)};
}

std::string zip_bytes(const std::vector<ZipEntry>& entries) {
  std::string local;
  std::string central;
  for (const auto& entry : entries) {
    const Packed packed = pack(entry.data, entry.deflate);
    Fields fields{};
    // Bit 0 is the encryption flag; 0x0800 marks the name as UTF-8 when any byte is 0x80 or above.
    fields.flags = static_cast<std::uint16_t>((entry.encrypted ? 0x0001 : 0) |
                                              (is_ascii(entry.name) ? 0 : 0x0800));
    fields.method = packed.method;
    // XOR with a non-zero constant always changes the checksum.
    fields.crc = entry.bad_crc ? packed.crc ^ 0x5A5A5A5A : packed.crc;
    fields.compressed = packed.bytes.size();
    fields.declared = entry.declared_size.value_or(entry.data.size());
    const std::string extra = fields.declared >= kNeedsZip64 ? zip64_extra(fields.declared) : "";

    const auto offset = local.size();
    // Local header: a real reader takes the sizes from the central directory.
    put32(local, 0x04034b50);
    put16(local, 20);
    Fields local_fields = fields;
    // The local header stays below the marker and has no extra field, so only the central
    // directory speaks of ZIP64; 5,000,000,000 becomes 0xFFFFFFFE here.
    local_fields.declared = std::min<std::uint64_t>(fields.declared, kNeedsZip64 - 1);
    put_common(local, local_fields, entry.name.size());
    put16(local, 0);  // extra length
    local += entry.name;
    local += packed.bytes;

    put32(central, 0x02014b50);
    put16(central, 45);  // made by
    put16(central, 45);  // needed
    put_common(central, fields, entry.name.size());
    put16(central, static_cast<std::uint32_t>(extra.size()));
    put16(central, 0);  // comment length
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    put32(central, 0);  // external attributes
    put32(central, offset);
    central += entry.name;
    central += extra;
  }
  std::string out = local + central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, central.size());
  // The central directory starts right after the last local entry, so its offset is local.size().
  put32(out, local.size());
  put16(out, 0);  // comment length
  return out;
}

void write_zip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries) {
  write_file(file, zip_bytes(entries));
}

void write_not_a_zip(const std::filesystem::path& file) {
  write_file(file, "This is a plain text file, not an archive.\n");
}

std::filesystem::path ArchiveFolder::write(const std::vector<ZipEntry>& entries) {
  // Pre-increment names the archives a1.zip, a2.zip and so on, so no write replaces an earlier
  // one.
  const auto file = dir_.path() / ("a" + std::to_string(++count_) + ".zip");
  write_zip(file, entries);
  return file;
}

}  // namespace tovek::testing
