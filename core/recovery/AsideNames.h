#pragma once

#include <chrono>
#include <climits>
#include <cstddef>
#include <ctime>
#include <string>

// The names a removal gives on disk. They are read back by the recovery of a later pass, so they
// are part of the removal's protocol, not words of the window. Every name the program makes is
// ASCII: some storages refuse the rest (and a rename they refuse may already have dropped its
// source).

// How often a pass at work marks its subfolder (and a recovery the subfolder it empties), and how
// long, by the storage's clock, a subfolder must have been quiet before a recovery where locks may
// not reach the other machines takes it for an interrupted pass's.
constexpr std::chrono::milliseconds kMarkInterval{60 * 1000};
constexpr time_t kQuietSeconds = 5 * 60;

// The private subfolder of one pass, where a copy waits for its last checks: hidden, saying only
// that a removal is in progress, and random, so that no other process can tell it in advance.
std::string PassFolderName();
bool IsPassFolderName(const std::string& Name);
// An empty file that a pass at work makes and removes in its subfolder now and then: the storage
// stamps the subfolder with its own clock, which machines that share the folder need not agree on.
const std::string& AtWorkMarkName();
// The empty file that says who holds a pass's subfolder: the pass makes it with the subfolder; a
// recovery takes a subfolder by renaming it to a name of its own (TakenTokenName), which one
// machine alone can do.
const std::string& TokenName();
std::string TakenTokenName();
bool IsTokenName(const std::string& Name);

// The name a copy has inside the pass's subfolder: its own where the storage takes it, else an
// ASCII spelling of it that the recovery reads back.
std::string SpelledAsideName(const std::string& Name);
// Where no subfolder can be made for lack of room: a hidden name of the folder itself, random,
// that carries the copy's own name; empty when it would be too long.
std::string LoneAsideName(const std::string& Name, size_t LongestName);
bool IsLoneAsideName(const std::string& Name);
// The copy's own name, read back from its name aside (inside a subfolder, or alone).
std::string OwnNameOf(const std::string& AsideName);

// An empty file made and removed at once in a folder, for the time the storage stamps on it.
std::string ClockTrialName();

// The hidden name under which earlier versions set a copy aside in the folder itself; what such
// a file held may never have been compared.
bool IsEarlierAsideName(const std::string& Name);
// The visible name a file left under such a name goes back to: its own name is lost.
std::string RecoveredName(const std::string& EarlierAsideName);

// Name in ASCII letters, for a storage that refuses the rest: "Été.jpg" gives "Ete.jpg".
std::string AsciiName(const std::string& Name);
// A visible name derived from Name, for a copy that cannot go back under its own name because
// another file took it: "photo (conservé 2).jpg", or "photo (conserve 2).jpg" where only ASCII is
// taken. Fits in LongestName bytes; the part of Name before its extension is shortened when
// needed, never inside a UTF-8 sequence.
std::string NumberedName(const std::string& Name, long Counter, size_t LongestName = NAME_MAX,
                         bool AsciiOnly = false);
