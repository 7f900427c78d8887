/*
 * Reads XML node by node over libxml2's text reader. FromText copies the document into a shared
 * cursor, and Create loads a file and passes it on to FromText. Read moves the cursor, and the
 * accessors describe the node it stands on. ReadSubtree gives a second reader on the same cursor,
 * so a move by one moves both; let the subtree reader be destroyed, which skips to the end of its
 * element, before reading on with the outer one.
 */
#include "core/xml/XmlReader.hpp"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#include <fmt/format.h>

namespace Varnok {

namespace detail {

// The document is held here because the libxml2 reader works from its memory. The destructor body
// runs before the members are destroyed, so the reader is freed while the text and the error
// string still exist.
struct XmlCursor {
    std::string document;
    xmlTextReaderPtr reader = nullptr;
    std::string error;

    ~XmlCursor() {
        if (reader != nullptr) xmlFreeTextReader(reader);
    }

    static void OnError(void* arg, xmlErrorPtr err) {
        auto* self = static_cast<XmlCursor*>(arg);
        // Keeps the first error and drops warnings. It just records, since an exception must not
        // pass through the C library; Read throws afterwards.
        if (err == nullptr || err->level < XML_ERR_ERROR || !self->error.empty()) return;
        std::string message = err->message != nullptr ? err->message : "malformed XML";
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
        self->error = fmt::format("{} (line {}, column {})", message, err->line, err->int2);
    }
};

}  // namespace detail

namespace {

void InitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

// A null pointer becomes empty text, because building a std::string from null is undefined.
std::string Text(const xmlChar* text) { return text != nullptr ? reinterpret_cast<const char*>(text) : std::string(); }

}  // namespace

// Goes from Initial through Interactive to Done, or straight to Done when the cursor is not on an
// element. startDepth has meaning only once Interactive is reached.
struct XmlReader::Subtree {
    enum class State { Initial, Interactive, Done };
    State state = State::Initial;
    int startDepth = 0;
};

XmlReader::XmlReader(std::shared_ptr<detail::XmlCursor> cursor, std::unique_ptr<Subtree> subtree)
    : cursor_(std::move(cursor)), subtree_(std::move(subtree)) {}

XmlReader::~XmlReader() { SkipToSubtreeEnd(); }

std::unique_ptr<XmlReader> XmlReader::FromText(std::string_view document) {
    InitOnce();
    auto cursor = std::make_shared<detail::XmlCursor>();
    cursor->document.assign(document);
    // No DTD loading, no entity substitution, nothing fetched over a network.
    cursor->reader = xmlReaderForMemory(cursor->document.data(), static_cast<int>(cursor->document.size()), nullptr,
                                        nullptr, XML_PARSE_NONET);
    if (cursor->reader == nullptr) throw XmlException("The XML reader could not be created.");
    // The raw pointer stays valid because the cursor lives on the heap and frees the reader
    // itself.
    xmlTextReaderSetStructuredErrorHandler(cursor->reader, &detail::XmlCursor::OnError, cursor.get());
    return std::unique_ptr<XmlReader>(new XmlReader(std::move(cursor), nullptr));
}

std::unique_ptr<XmlReader> XmlReader::Create(const std::filesystem::path& file) {
    // Binary mode hands the bytes over unchanged, so the parser can work out the encoding.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw IOException(fmt::format("Could not open file '{}'.", file.string()));
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) throw IOException(fmt::format("Could not read file '{}'.", file.string()));
    return FromText(content.str());
}

bool XmlReader::Read() {
    xmlTextReaderPtr reader = cursor_->reader;
    // A recorded error fails the step even if libxml2 reports success. It is not cleared, so later
    // steps throw too.
    auto step = [&] {
        const int rc = xmlTextReaderRead(reader);
        if (rc < 0 || !cursor_->error.empty())
            throw XmlException(cursor_->error.empty() ? "The XML document is not well-formed." : cursor_->error);
        return rc == 1;
    };
    if (!subtree_) return step();
    switch (subtree_->state) {
        case Subtree::State::Done: return false;
        case Subtree::State::Initial:
            // The first read does not move: the outer reader already stands on the start element,
            // which is the first node of the subtree.
            if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT) {
                subtree_->state = Subtree::State::Done;
                return false;
            }
            subtree_->startDepth = xmlTextReaderDepth(reader);
            subtree_->state = Subtree::State::Interactive;
            return true;
        case Subtree::State::Interactive: break;
    }
    const int type = xmlTextReaderNodeType(reader);
    const bool atStart = type == XML_READER_TYPE_ELEMENT && xmlTextReaderIsEmptyElement(reader) == 1;
    const bool atEnd = type == XML_READER_TYPE_END_ELEMENT;
    // Tested before stepping, so the cursor stays on the closing node and the outer reader's next
    // read gets what follows. In <a><b/></a> the empty b is one level deeper and does not end the
    // subtree of a.
    if ((atStart || atEnd) && xmlTextReaderDepth(reader) == subtree_->startDepth) {
        subtree_->state = Subtree::State::Done;
        return false;
    }
    if (!step()) {
        subtree_->state = Subtree::State::Done;
        return false;
    }
    return true;
}

// Runs from the destructor, so no exception may leave it. A subtree reader that was not read at
// all still skips its whole element.
void XmlReader::SkipToSubtreeEnd() noexcept {
    if (!subtree_ || subtree_->state == Subtree::State::Done) return;
    try {
        while (Read()) {
        }
    } catch (...) {
        // The outer reader meets the same fault on its next read.
    }
}

XmlNodeType XmlReader::NodeType() const {
    const int type = xmlTextReaderNodeType(cursor_->reader);
    // The cast relies on XmlNodeType using libxml2's numbers.
    return type < 0 ? XmlNodeType::None : static_cast<XmlNodeType>(type);
}

std::string XmlReader::Name() const { return Text(xmlTextReaderConstName(cursor_->reader)); }

std::string XmlReader::Value() const { return Text(xmlTextReaderConstValue(cursor_->reader)); }

std::int32_t XmlReader::Depth() const { return xmlTextReaderDepth(cursor_->reader); }

std::optional<std::string> XmlReader::GetAttribute(std::string_view name) const {
    const std::string key(name);
    // libxml2 allocates this value, so it is copied and then released with xmlFree. A missing
    // attribute gives none, an empty one gives empty text.
    xmlChar* value = xmlTextReaderGetAttribute(cursor_->reader, reinterpret_cast<const xmlChar*>(key.c_str()));
    if (value == nullptr) return std::nullopt;
    std::string result = Text(value);
    xmlFree(value);
    return result;
}

// Does not move the cursor; call it while standing on the element wanted.
std::unique_ptr<XmlReader> XmlReader::ReadSubtree() {
    return std::unique_ptr<XmlReader>(new XmlReader(cursor_, std::make_unique<Subtree>()));
}

}  // namespace Varnok
