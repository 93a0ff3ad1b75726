// The VFS every file of ours is opened with: a layer over a base VFS (the
// one the test hooks name, or SQLite's default) that adds to what SQLite
// opens what the engine needs of it.
//
// - The database file is first opened by the layer itself, without
//   blocking and without following a link: it must be a regular file. Its
//   name is registered with what it is for checked_opens.h, which judges
//   every open of it and of its side files by the descriptor SQLite gets,
//   and the layer keeps that descriptor for RewriteNotice, until SQLite has
//   closed the file (a close of it would drop SQLite's locks).
// - Writes and truncations of the database file, a WAL started again over
//   frames and a WAL cut are told to readers (rewrite_notice.h).
// - A reader's connection whose URI has recman_private_index=1 keeps its
//   index in its own memory (private_index.h) and opens the WAL read-only,
//   never making one.
// - A WAL the engine has just made leaves out its first header's own sync
//   (fresh_wal.h).
// - The shared index's mappings are watched for a cut that would raise
//   SIGBUS (index_guard.h); the file control IndexLostControl gives (as a
//   const std::atomic<bool>**) the flag that says whether the connection's
//   index was lost to one, valid until the connection closes.
#pragma once

#include <string>

namespace recman {

inline constexpr const char* PrivateIndexParameter = "recman_private_index";
// A file control of the engine's own, far above SQLite's.
inline constexpr int IndexLostControl = 0x564C0001;

// The name of the layer over base (SQLite's default VFS when empty), made
// and registered on first use. An unknown base is given back as it is, for
// SQLite to refuse.
std::string LayeredVfsName(const std::string& base);

}  // namespace recman
