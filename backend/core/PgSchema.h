#pragma once
// Internal: the core's tables in PostgreSQL, and the version the schema is at. Text keys
// compare byte by byte (COLLATE "C"), as SQLite's do, so ranges and orders agree. Every
// write of the tree's rows is announced on the channel "mv_nodes" (with a version from one
// sequence, so a row's announcements come in the order of its commits; the announcement
// made here is replaced by the change feed's, PgChangeFeed::InstallAnnouncements, which carries the
// row's text), and every push message on "mv_push" (its token), whoever wrote it.
namespace Core {

constexpr int pgSchemaVersion = 2;

extern const char* const pgSchemaSql;

}  // namespace Core
