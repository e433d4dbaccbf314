#pragma once
// The file types of the "File Associations" page and what registering them means on a freedesktop
// desktop: the viewer's desktop entry, MIME types for the extensions the system does not know, and
// the viewer as the default application of each chosen type.
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brivel {

// One check box of the page and the extensions it registers, in the order of registration.
struct AssociationType {
    const char* box;      // object name of the check box
    const char* caption;
    const char* extensions[2];  // upper case, without the dot; the second may be null
};
[[nodiscard]] std::span<const AssociationType> AssociationTypes();

// The MIME type the desktop knows an extension by ("JPG" -> "image/jpeg"); null when unknown.
[[nodiscard]] const char* MimeTypeOfExtension(const std::string& extension);

// A MIME type Brivel defines itself, because the system's database does not know the extension.
struct OwnMimeType {
    const char* mimeType;
    const char* extension;  // upper case
    const char* comment;
    const char* subClassOf;  // null for none
    const char* magic;       // bytes at offset 0 that mark the type; null for none
    const char* packageFile; // file name under <data>/mime/packages
};
[[nodiscard]] std::span<const OwnMimeType> OwnMimeTypes();
// The shared-mime-info package that defines one type.
[[nodiscard]] std::string MimePackageXml(const OwnMimeType& type);

// The name of the viewer's desktop entry; mimeapps.list refers to it by this name.
inline constexpr const char* kDesktopEntryName = "brivel.desktop";

// The value of an Exec= key that runs `program` with one file: the program quoted by the Desktop
// Entry rules, then "%f". Nothing when the path cannot be written there in a form every desktop reads
// (a control character, a percent sign, or text that is not UTF-8).
[[nodiscard]] std::optional<std::string> ExecLineFor(const std::string& program);

// The viewer's desktop entry: the program it runs and the MIME types it claims. A user's entry
// outranks the system's entries for every type it claims where no default is set, so it claims only
// the types registered for it. Names that are not MIME type names ("type/subtype") are left out.
[[nodiscard]] std::optional<std::string> DesktopEntryFor(const std::string& program,
                                                         const std::vector<std::string>& mimeTypes);

}  // namespace brivel
