#include "FileAssociations.h"

#include <QString>
#include <QStringDecoder>

#include <string_view>

namespace brivel {
namespace {

// clang-format off
constexpr AssociationType kTypes[] = {
    {"cbWebp", "Google Webp (*.webp)",                           {"WEBP", nullptr}},
    {"cbJpg",  "Independent JPEG Group (*.jpg. *.jpeg)",         {"JPG", "JPEG"}},
    {"cbPng",  "Portable Network Graphics (*.png)",              {"PNG", nullptr}},
    {"cbGif",  "Compuserve Graphics Interchange Format (*.gif)", {"GIF", nullptr}},
    {"cbBmp",  "Windows or OS/2 Bitmap (*.bmp)",                 {"BMP", nullptr}},
    {"cbBgra", "Uncompressed (*.bgra)",                          {"BGRA", nullptr}},
    {"cbSvg",  "Scalable Vector Graphics (*.svg *.svgz)",        {"SVG", "SVGZ"}},
    {"cbQoi",  "Quite OK Image Format (*.qoi)",                  {"QOI", nullptr}},
    {"cbLst",  "Image List File (*.lst)",                        {"LST", nullptr}},
};

// QOI files start with "qoif"; Brivel's raw BGRA files and image lists have nothing to recognise
// them by except their names.
constexpr OwnMimeType kOwnTypes[] = {
    {"image/qoi",                "QOI",  "QOI image",          nullptr,      "qoif",   "brivel-qoi.xml"},
    {"image/x-brivel-bgra",      "BGRA", "Raw BGRA image",     nullptr,      nullptr,  "brivel-bgra.xml"},
    {"text/x-brivel-image-list", "LST",  "Brivel image list",  "text/plain", nullptr,  "brivel-image-list.xml"},
};

struct ExtensionType {
    const char* extension;
    const char* mimeType;
};
constexpr ExtensionType kKnownTypes[] = {
    {"WEBP", "image/webp"}, {"JPG", "image/jpeg"}, {"JPEG", "image/jpeg"}, {"PNG", "image/png"},
    {"GIF", "image/gif"},   {"BMP", "image/bmp"},  {"SVG", "image/svg+xml"}, {"SVGZ", "image/svg+xml-compressed"},
};
// clang-format on

std::string Lower(const char* text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// The characters XML text cannot hold as they are.
std::string XmlEscaped(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

// "type/subtype" of the characters RFC 6838 allows in names; nothing else can stand in a MimeType= list.
bool IsMimeTypeName(const std::string& text) {
    const auto isNameCharacter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("!#$&-^_.+").find(c) != std::string_view::npos;
    };
    const std::size_t slash = text.find('/');
    if (slash == 0 || slash == std::string::npos || slash + 1 == text.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i != slash && !isNameCharacter(text[i])) return false;
    return true;
}

}  // namespace

std::span<const AssociationType> AssociationTypes() { return kTypes; }
std::span<const OwnMimeType> OwnMimeTypes() { return kOwnTypes; }

const char* MimeTypeOfExtension(const std::string& extension) {
    for (const ExtensionType& known : kKnownTypes)
        if (extension == known.extension) return known.mimeType;
    for (const OwnMimeType& own : kOwnTypes)
        if (extension == own.extension) return own.mimeType;
    return nullptr;
}

std::string MimePackageXml(const OwnMimeType& type) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    xml += "  <mime-type type=\"" + XmlEscaped(type.mimeType) + "\">\n";
    xml += "    <comment>" + XmlEscaped(type.comment) + "</comment>\n";
    if (type.subClassOf) xml += "    <sub-class-of type=\"" + XmlEscaped(type.subClassOf) + "\"/>\n";
    if (type.magic) {
        xml += "    <magic priority=\"50\">\n";
        xml += "      <match type=\"string\" offset=\"0\" value=\"" + XmlEscaped(type.magic) + "\"/>\n";
        xml += "    </magic>\n";
    }
    xml += "    <glob pattern=\"*." + XmlEscaped(Lower(type.extension)) + "\"/>\n";
    xml += "  </mime-type>\n</mime-info>\n";
    return xml;
}

std::optional<std::string> ExecLineFor(const std::string& program) {
    if (program.empty()) return std::nullopt;
    // Desktop entries are UTF-8 text.
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)QString(utf8(QByteArrayView(program.data(), static_cast<qsizetype>(program.size()))));
    if (utf8.hasError()) return std::nullopt;
    std::string quoted = "\"";
    for (unsigned char c : program) {
        if (c < 0x20 || c == 0x7F) return std::nullopt;
        // Inside double quotes these four need a backslash; the key's own escaping then doubles every
        // backslash, which is why a backslash in a path becomes four.
        if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
        if (c == '\\') quoted += "\\\\\\";
        // The entry rules write a percent sign as "%%", but GLib looks for the program under the
        // undoubled text before it would expand it, and so refuses the whole entry. No spelling of
        // such a path works everywhere.
        if (c == '%') return std::nullopt;
        quoted += static_cast<char>(c);
    }
    quoted += "\" %f";
    return quoted;
}

std::optional<std::string> DesktopEntryFor(const std::string& program,
                                           const std::vector<std::string>& types) {
    const std::optional<std::string> exec = ExecLineFor(program);
    if (!exec) return std::nullopt;
    std::string mimeTypes;
    for (const std::string& type : types)
        if (IsMimeTypeName(type) && (";" + mimeTypes).find(";" + type + ";") == std::string::npos)
            mimeTypes += type + ";";
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Brivel Viewer\n"
           "GenericName=Image Viewer\n"
           "Comment=View, edit and convert images\n"
           "Exec=" + *exec + "\n"
           "Icon=brivel\n"
           "Terminal=false\n"
           "Categories=Graphics;Viewer;\n" +
           (mimeTypes.empty() ? std::string() : "MimeType=" + mimeTypes + "\n");
}

}  // namespace brivel
