/*
 * Reads, writes and checks a line-based text index: header lines, file lines, then Ed25519
 * signature lines that cover everything before the first of them. CheckSignedIndex finds the
 * signed part, verifies it against the trusted keys, and only then hands the whole text to
 * ReadSignedIndex and tests the expiry. ReadSignedIndex enforces the grammar but verifies no
 * signature, so its result alone says nothing about who signed. WriteSignedIndex renders the body,
 * reads it back through that same parser and appends one signature per key.
 */
#include "records/signed_index.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <utility>

#include "base/base64.h"
#include "base/ed25519.h"
#include "base/text_utils.h"
#include "base/update_tree.h"

namespace ovl {
namespace {

constexpr std::string_view kFormatLine = "format 1";
// The trailing space is part of each keyword, so the text after the prefix starts right at the
// first field. Reader and writer share these constants and stay in step through them.
constexpr std::string_view kPublication = "publication ";
constexpr std::string_view kExpire = "expire ";
constexpr std::string_view kVersions = "versions ";
constexpr std::string_view kFile = "fichier ";
constexpr std::string_view kSignature = "signature ";

// Exactly the standard base64 of `N` bytes, as Base64 writes it.
template <std::size_t N>
std::optional<std::array<unsigned char, N>> Unbase64(std::string_view text) {
  const std::optional<std::vector<unsigned char>> decoded = FromBase64(text);
  // The length must match exactly: 31 or 33 decoded bytes are no 32-byte key, and copy_n below
  // relies on N bytes being there.
  if (!decoded || decoded->size() != N) return std::nullopt;
  std::array<unsigned char, N> bytes{};
  std::copy_n(decoded->begin(), N, bytes.begin());
  return bytes;
}

std::optional<IndexSignatureBytes> Sign(std::string_view bytes, const SecretKey& key) {
  return ed25519::Sign(bytes, key.seed);
}

bool Verify(std::string_view bytes, const IndexSignature& signature) {
  return ed25519::Verify(bytes, signature.key, signature.signature);
}

// Decimal digits without leading zeros (a lone "0" aside) that fit 64 bits.
std::optional<std::uint64_t> ReadNumber(std::string_view text) {
  // One number has one spelling: "7" reads, "07" does not. A sign, an overflow or trailing
  // characters are refused by the from_chars checks below.
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Has no overflow check and gives 0 for empty text, so callers must pass short fields of fixed
// width; ReadIndexTime passes two or four characters.
std::optional<int> ReadDigits(std::string_view text) {
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// "YYYY-MM-DDTHH:MM:SSZ", a real day and time of day.
std::optional<std::int64_t> ReadIndexTime(std::string_view text) {
  using namespace std::chrono;
  // The length test comes first because the index tests after it need all 20 characters.
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z') {
    return std::nullopt;
  }
  const auto y = ReadDigits(text.substr(0, 4));
  const auto mo = ReadDigits(text.substr(5, 2));
  const auto d = ReadDigits(text.substr(8, 2));
  const auto h = ReadDigits(text.substr(11, 2));
  const auto mi = ReadDigits(text.substr(14, 2));
  const auto s = ReadDigits(text.substr(17, 2));
  if (!y || !mo || !d || !h || !mi || !s || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
  const year_month_day day{year{*y}, month{static_cast<unsigned>(*mo)},
                           std::chrono::day{static_cast<unsigned>(*d)}};
  // Refuses what the digit checks let through, such as month 13 or 30 February.
  if (!day.ok()) return std::nullopt;
  // Seconds since 1970 in UTC: 1970-01-02T00:01:05Z gives 1 * 86400 + 0 * 3600 + 1 * 60 + 5 =
  // 86465.
  return sys_days(day).time_since_epoch().count() * 86400 + *h * 3600 + *mi * 60 + *s;
}

// Makes a name from the index fit for a message: the predicate singles out control bytes, and the
// conversion follows because messages are UTF-8 while names are CP1252.
std::string Escaped(std::string_view name) {
  return Cp1252ToUtf8(HexEscaped(
      name, [](unsigned char b) { return b >= 0x20 && b != 0x7F; }, "\\x"));
}

// The comparison is exact, with case and the final slash included: "soft/" can match, "Soft/" or
// "soft" cannot stand in for it.
bool IsTreeFolder(std::string_view folder) {
  return std::any_of(std::begin(kTreeFolders), std::end(kTreeFolders),
                     [&](const char* known) { return folder == known; });
}

// One "fichier" line's content after its keyword; a French reason when it does not read.
std::optional<IndexedFile> ReadFileLine(std::string_view rest, std::string& reason) {
  // Only the first two spaces separate fields; the path is all that remains, so a space inside a
  // file name does not split it.
  const std::size_t sizeEnd = rest.find(' ');
  const std::optional<std::uint64_t> size =
      sizeEnd == std::string_view::npos ? std::nullopt : ReadNumber(rest.substr(0, sizeEnd));
  if (!size) {
    reason = "taille invalide";
    return std::nullopt;
  }
  // sizeEnd is a real position here, because a missing space left size empty and returned above.
  // The same holds for sumEnd further down.
  rest.remove_prefix(sizeEnd + 1);
  const std::size_t sumEnd = rest.find(' ');
  const std::optional<Sha256Digest> sum =
      sumEnd == std::string_view::npos ? std::nullopt : ParseSha256Hex(rest.substr(0, sumEnd));
  if (!sum) {
    reason = "SHA-256 invalide (attendu : 64 chiffres hexadécimaux en minuscules)";
    return std::nullopt;
  }
  const std::string_view path = rest.substr(sumEnd + 1);
  // Cuts at the last slash and leaves it with the folder: "liste_radio/logo/a.png" gives
  // "liste_radio/logo/" and "a.png". Without a slash the folder is empty.
  const std::size_t slash = path.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? "" : path.substr(0, slash + 1);
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (!IsTreeFolder(folder)) {
    reason = "« " + Escaped(path) + " » n'est pas dans liste_radio/, liste_radio/logo/ ou soft/";
    return std::nullopt;
  }
  if (!IsSafeListedName(name)) {
    reason = "nom de fichier refusé : « " + Escaped(name) + " »";
    return std::nullopt;
  }
  return IndexedFile{std::string(folder), std::string(name), *size, *sum};
}

// One "signature" line: the key and the signature, each in strict standard base64.
std::optional<IndexSignature> ReadSignatureLine(std::string_view line) {
  if (!line.starts_with(kSignature)) return std::nullopt;
  const std::string_view rest = line.substr(kSignature.size());
  // The first space ends the key. Anything extra later in the line lands in the signature text and
  // must then pass the strict base64 and 64-byte checks.
  const std::size_t space = rest.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::optional<PublicKey> key = ParsePublicKey(rest.substr(0, space));
  const std::optional<IndexSignatureBytes> signature = Unbase64<64>(rest.substr(space + 1));
  if (!key || !signature) return std::nullopt;
  return IndexSignature{*key, *signature};
}

// The text that gets signed, with lines in the order ReadSignedIndex demands and LF after each
// one. Names are written unescaped and unchecked, which is why WriteSignedIndex reads the result
// back. A change of format here needs the same change in the reader.
std::string Body(const SignedIndex& content) {
  std::string text;
  text += kFormatLine;
  text += "\n";
  text += std::string(kPublication) + std::to_string(content.publication) + "\n";
  if (content.expires) text += std::string(kExpire) + FormatIndexTime(*content.expires) + "\n";
  text += std::string(kVersions) + std::to_string(content.versionsSize) + " " +
          Sha256Hex(content.versionsSha256) + "\n";
  for (const IndexedFile& file : content.files) {
    text += std::string(kFile) + std::to_string(file.size) + " " + Sha256Hex(file.sha256) + " " +
            file.folder + file.name + "\n";
  }
  return text;
}

}  // namespace

std::optional<PublicKey> ParsePublicKey(std::string_view base64) {
  return Unbase64<32>(base64);
}

std::string FormatPublicKey(const PublicKey& key) {
  return Base64(key.data(), key.size());
}

// Only the seed is kept; PublicKeyOf derives the public half from it whenever it is needed. Empty
// when no seed could be generated.
std::optional<SecretKey> GenerateSecretKey() {
  const std::optional<ed25519::Seed> seed = ed25519::GenerateSeed();
  if (!seed) return std::nullopt;
  return SecretKey{*seed};
}

std::optional<PublicKey> PublicKeyOf(const SecretKey& key) {
  return ed25519::PublicKeyOf(key.seed);
}

// Compares folder and name byte for byte, case included, unlike the duplicate test in
// ReadSignedIndex. The pointer leads into `files`, so it lasts only as long as that vector is
// neither changed nor destroyed.
const IndexedFile* SignedIndex::Find(std::string_view folder, std::string_view name) const {
  const auto found = std::find_if(files.begin(), files.end(), [&](const IndexedFile& file) {
    return file.folder == folder && file.name == name;
  });
  return found == files.end() ? nullptr : &*found;
}

bool SignedIndex::BindsVersions(std::string_view versionsBytes) const {
  // The cheap size comparison spares hashing bytes that cannot match. A digest that cannot be
  // computed counts as a mismatch.
  if (versionsBytes.size() != versionsSize) return false;
  const std::optional<Sha256Digest> sum = Sha256Of(versionsBytes);
  return sum && *sum == versionsSha256;
}

// A small state machine over the lines: `next` says what may come, and each accepted line moves it
// on or leaves it in place. An index without signatures is accepted too, which WriteSignedIndex
// needs to read back an unsigned body.
IndexReading ReadSignedIndex(std::string_view text) {
  if (text.size() > kMaxSignedIndexBytes) return {std::nullopt, "index trop grand"};
  SignedIndex index;
  // Folder and lower-cased name: files are installed by their name without regard to case, so two names
  // equal but for case would be installed over each other.
  std::set<std::pair<std::string, std::string>> named;
  // What the next line may be: the header lines in their order, then files, then only signatures.
  enum class Next {
    kFormat,
    kPublication,
    kExpireOrVersions,
    kVersions,
    kFileOrSignature,
    kSignature
  } next = Next::kFormat;
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  // Captures lineNumber by reference, so the message names the line being read at the time of the
  // call.
  const auto fail = [&](const std::string& reason) {
    return IndexReading{std::nullopt, "ligne " + std::to_string(lineNumber) + " : " + reason};
  };
  while (start < text.size()) {
    ++lineNumber;
    const std::size_t end = text.find('\n', start);
    // Every line must end with LF, the last one included, so the signed bytes also end with LF.
    if (end == std::string_view::npos) return fail("la dernière ligne ne finit pas par un saut de ligne");
    const std::string_view line = text.substr(start, end - start);
    const std::size_t lineStart = start;
    start = end + 1;
    if (line.find('\r') != std::string_view::npos)
      return fail("retour chariot (CR) : les lignes finissent par LF seul");

    if (next == Next::kFormat) {
      if (line != kFormatLine) return fail("attendu « format 1 »");
      next = Next::kPublication;
    } else if (next == Next::kPublication) {
      const std::optional<std::uint64_t> number =
          line.starts_with(kPublication) ? ReadNumber(line.substr(kPublication.size())) : std::nullopt;
      if (!number || *number == 0) return fail("attendu « publication N » (N entier positif)");
      index.publication = *number;
      next = Next::kExpireOrVersions;
    } else if (next == Next::kExpireOrVersions && line.starts_with(kExpire)) {
      // The expiry line is optional: another line in this state falls to the "versions" branch.
      // After one expiry line the state is kVersions, so a second one is refused there.
      index.expires = ReadIndexTime(line.substr(kExpire.size()));
      if (!index.expires) return fail("date d'expiration invalide (attendu AAAA-MM-JJTHH:MM:SSZ)");
      next = Next::kVersions;
    } else if (next == Next::kExpireOrVersions || next == Next::kVersions) {
      if (!line.starts_with(kVersions)) return fail("attendu « versions TAILLE SHA256 »");
      const std::string_view rest = line.substr(kVersions.size());
      const std::size_t space = rest.find(' ');
      const std::optional<std::uint64_t> size =
          space == std::string_view::npos ? std::nullopt : ReadNumber(rest.substr(0, space));
      const std::optional<Sha256Digest> sum =
          space == std::string_view::npos ? std::nullopt : ParseSha256Hex(rest.substr(space + 1));
      if (!size || !sum) return fail("attendu « versions TAILLE SHA256 »");
      index.versionsSize = *size;
      index.versionsSha256 = *sum;
      next = Next::kFileOrSignature;
    } else if (next == Next::kFileOrSignature && line.starts_with(kFile)) {
      std::string reason;
      std::optional<IndexedFile> file = ReadFileLine(line.substr(kFile.size()), reason);
      if (!file) return fail(reason);
      // emplace reports false when the pair is already present: "soft/A.dat" followed by
      // "soft/a.dat" is refused, while the same name in two different folders passes.
      if (!named.emplace(file->folder, LowerAnsi(file->name)).second) {
        return fail("fichier nommé deux fois (à la casse près) : " + Escaped(file->folder + file->name));
      }
      index.files.push_back(std::move(*file));
    } else if (line.starts_with(kSignature)) {
      // The earlier states were all handled above, so this branch runs only after the "versions"
      // line. The signed bytes are fixed once, at the first signature, and stop just before it;
      // later signature lines are not part of them.
      if (next == Next::kFileOrSignature) index.signedBytes = std::string(text.substr(0, lineStart));
      const std::optional<IndexSignature> signature = ReadSignatureLine(line);
      if (!signature) return fail("attendu « signature CLE SIGNATURE » (base64 standard)");
      index.signatures.push_back(*signature);
      next = Next::kSignature;
    } else if (next == Next::kSignature) {
      return fail("seules des lignes « signature » peuvent suivre la première signature");
    } else {
      return fail(
          "ligne inattendue : attendu « fichier TAILLE SHA256 DOSSIER/NOM » ou « signature CLE SIGNATURE »");
    }
  }
  if (next != Next::kFileOrSignature && next != Next::kSignature) {
    ++lineNumber;
    return fail("index incomplet");
  }
  // With no signature line to mark the end, the whole text is what a signature would cover.
  if (index.signatures.empty()) index.signedBytes = std::string(text);
  return IndexReading{std::move(index), {}};
}

IndexWriting WriteSignedIndex(const SignedIndex& content, const std::vector<SecretKey>& keys) {
  if (keys.empty()) return {{}, "aucune clé pour signer l'index"};
  // The time format has a four-digit year: year 10000 would make the text longer than the 20
  // characters ReadIndexTime accepts.
  if (content.expires && (*content.expires < 0 || *content.expires > 253402300799)) {
    return {{}, "date d'expiration hors des années 1970 à 9999"};
  }
  std::string text = Body(content);
  // The body must read back to the same content: what cannot be written in the format is refused here
  // rather than signed.
  const IndexReading reading = ReadSignedIndex(text);
  // Catches, among others, a publication of 0, a folder outside the tree, a refused name and two
  // names equal but for case.
  if (!reading.index) return {{}, "index impossible à écrire : " + reading.problem};
  // A name holding a line break could read back as two well-formed file lines; the count would
  // then differ from the content given.
  if (reading.index->files.size() != content.files.size()) return {{}, "index impossible à écrire"};
  for (const SecretKey& key : keys) {
    const std::optional<PublicKey> publicKey = PublicKeyOf(key);
    // Each key signs the body alone, not the signature lines already appended to `text`, so the
    // signatures do not depend on each other or on their order.
    const std::optional<IndexSignatureBytes> signature = Sign(reading.index->signedBytes, key);
    if (!publicKey || !signature) return {{}, "échec de la signature (libcrypto)"};
    text += std::string(kSignature) + FormatPublicKey(*publicKey) + " " +
            Base64(signature->data(), signature->size()) + "\n";
  }
  return {std::move(text), {}};
}

// One valid signature by one trusted key is enough, and an empty trusted list gives false. The key
// lookup comes first, so no verification is spent on unknown keys.
bool SignedByTrustedKey(const SignedIndex& index, const std::vector<PublicKey>& trusted) {
  return std::any_of(index.signatures.begin(), index.signatures.end(), [&](const IndexSignature& signature) {
    return std::find(trusted.begin(), trusted.end(), signature.key) != trusted.end() &&
           Verify(index.signedBytes, signature);
  });
}

// Says who signed, not whether they are trusted: the keys come from the index itself. They keep
// the order of the lines, and a key that signed twice appears twice.
std::vector<PublicKey> ValidSigners(const SignedIndex& index) {
  std::vector<PublicKey> keys;
  for (const IndexSignature& signature : index.signatures) {
    if (Verify(index.signedBytes, signature)) keys.push_back(signature.key);
  }
  return keys;
}

// The expiry moment itself already counts as expired: with 86465, a `now` of 86464 passes and
// 86465 does not. An index without an expiry never expires.
bool HasExpired(const SignedIndex& index, std::int64_t now) {
  return index.expires && now >= *index.expires;
}

std::string FormatIndexTime(std::int64_t moment) {
  using namespace std::chrono;
  const sys_seconds time{seconds{moment}};
  // floor, not truncation, keeps the time of day positive before 1970: moment -1 becomes
  // 1969-12-31T23:59:59Z.
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{time - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

IndexCheck CheckSignedIndex(std::string_view text, const std::vector<PublicKey>& trusted, std::int64_t now) {
  if (text.size() > kMaxSignedIndexBytes) {
    return {IndexFault::kMalformed,
            "index trop grand (" + std::to_string(text.size()) + " octets, au plus " +
                std::to_string(kMaxSignedIndexBytes) + ")",
            std::nullopt};
  }
  // The signatures are checked over the signed part before any of it is read: what no trusted key signed is
  // never parsed, so a large unsigned index costs its bytes and no more.
  const std::size_t lineBefore = text.find("\n" + std::string(kSignature));
  // The search needs a line break before the keyword, so a text that opens with a signature line
  // is tested apart; its signed part is then empty.
  if (lineBefore == std::string_view::npos && !text.starts_with(kSignature)) {
    return {IndexFault::kNoTrustedSignature, "index sans signature", std::nullopt};
  }
  // The + 1 keeps the line break that ends the last signed line, as ReadSignedIndex does for
  // signedBytes. In "format 1\nsignature ..." the break is at 8, so 9 bytes are signed.
  const std::string_view signedPart = text.substr(0, text.starts_with(kSignature) ? 0 : lineBefore + 1);
  std::vector<IndexSignature> signatures;
  // Counts the lines skipped, so that messages give line numbers in the whole text, as
  // ReadSignedIndex does.
  std::size_t lineNumber = static_cast<std::size_t>(std::count(signedPart.begin(), signedPart.end(), '\n'));
  for (std::size_t start = signedPart.size(); start < text.size();) {
    ++lineNumber;
    const std::size_t end = text.find('\n', start);
    const std::optional<IndexSignature> signature =
        end == std::string_view::npos ? std::nullopt : ReadSignatureLine(text.substr(start, end - start));
    // From the first signature on, each line must be a complete signature line; one malformed line
    // fails the index even if another signature is valid.
    if (!signature) {
      return {IndexFault::kMalformed,
              "index illisible, ligne " + std::to_string(lineNumber) +
                  " : attendu « signature CLE SIGNATURE » (base64 standard)",
              std::nullopt};
    }
    signatures.push_back(*signature);
    start = end + 1;
  }
  const bool trustedSignature =
      std::any_of(signatures.begin(), signatures.end(), [&](const IndexSignature& one) {
        // The key named in a line is only a claim: it must be in the trusted list and its
        // signature must verify over the signed part.
        return std::find(trusted.begin(), trusted.end(), one.key) != trusted.end() && Verify(signedPart, one);
      });
  if (!trustedSignature) {
    return {IndexFault::kNoTrustedSignature,
            "aucune signature valide par une clé de confiance (" + std::to_string(signatures.size()) +
                " signature" + (signatures.size() > 1 ? "s" : "") + " examinée" +
                (signatures.size() > 1 ? "s" : "") + ")",
            std::nullopt};
  }
  IndexReading reading = ReadSignedIndex(text);
  if (!reading.index) return {IndexFault::kMalformed, "index illisible, " + reading.problem, std::nullopt};
  // The boundary was found twice, by the search above and by the parser. Any difference is
  // refused, so the fields returned come from the very bytes that were verified.
  if (reading.index->signedBytes != signedPart) {
    return {IndexFault::kMalformed, "index illisible : partie signée mal délimitée", std::nullopt};
  }
  const SignedIndex& index = *reading.index;
  // Expiry is tested last, so kExpired is reported only for an index that a trusted key signed and
  // that reads correctly.
  if (HasExpired(index, now)) {
    return {IndexFault::kExpired, "index expiré le " + FormatIndexTime(*index.expires), std::nullopt};
  }
  // `index` refers into `reading`, so the move must stay after its last use.
  return {IndexFault::kNone, {}, std::move(reading.index)};
}

}  // namespace ovl
