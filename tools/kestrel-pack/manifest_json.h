#pragma once
// The manifest reader's side that the quick build shares: a quick build makes
// the manifest of a folder as JSON and reads it as a manifest file is read,
// so both meet the same checks and give the same messages.
#include "tools/kestrel-pack/manifest.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

// An empty manifest from source: the author defaults (defaultAuthorSettings)
// and every option of the Options page allowed.
void startManifest(Manifest& manifest, const std::filesystem::path& source);

// Reads a parsed manifest into manifest, which startManifest began. Messages
// name file and the field ("FILE: items[2].caption: must be text"); a fault
// the JSON library throws is caught and named "FILE: <faultWhere>: ...".
bool readManifestDocument(const nlohmann::json& document, const std::filesystem::path& file,
                          const char* faultWhere, Manifest& manifest, std::string& error,
                          bool allowOutside = false, bool allowNetworkFolders = false);

// UTF-8 (as JSON gives it) to single-byte Windows-1252 text, the engine's
// code page. False when the text holds a zero or a character the code page
// does not have.
bool toSingleByte(const std::string& utf8, std::string& out);

// A path as UTF-8 text, whatever the platform's own encoding.
std::string utf8Of(const std::filesystem::path& path);
