#pragma once
// A forward-only reader of an XML document, over libxml2's pull parser with
// network access, DTD loading and entity substitution off: documents are
// outside input and may name nothing beyond themselves.
//
// A subtree reader (ReadSubtree) walks one element: its first Read lands on
// the element itself, the last on its end tag (or, for an empty element,
// nothing after it). When it is done or destroyed, the reader it came from
// stands on that end tag.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/Exceptions.hpp"

namespace Varnok {

// A document that is not well-formed XML.
class XmlException : public Exception {
public:
    explicit XmlException(std::string message) : Exception(std::move(message)) {}
};

enum class XmlNodeType : std::int32_t {
    None = 0,
    Element = 1,
    Attribute = 2,
    Text = 3,
    CDATA = 4,
    EntityReference = 5,
    Entity = 6,
    ProcessingInstruction = 7,
    Comment = 8,
    Document = 9,
    DocumentType = 10,
    DocumentFragment = 11,
    Notation = 12,
    Whitespace = 13,
    SignificantWhitespace = 14,
    EndElement = 15,
    EndEntity = 16,
    XmlDeclaration = 17,
};

namespace detail {
struct XmlCursor;
}

class XmlReader {
public:
    // Fails with an I/O error when the file cannot be opened.
    static std::unique_ptr<XmlReader> Create(const std::filesystem::path& file);
    // Reads a document held in memory (copied).
    static std::unique_ptr<XmlReader> FromText(std::string_view document);

    ~XmlReader();
    XmlReader(const XmlReader&) = delete;
    XmlReader& operator=(const XmlReader&) = delete;

    // Moves to the next node; false at the end. Fails with XmlException where
    // the document stops being well-formed.
    bool Read();

    XmlNodeType NodeType() const;
    // The qualified name (prefix:local) of the current node.
    std::string Name() const;
    std::string Value() const;
    std::int32_t Depth() const;
    // The attribute's value on the current element; none when it has none.
    std::optional<std::string> GetAttribute(std::string_view name) const;

    // A reader over the current element and its content (see above). On any
    // other node the subtree reader reads nothing.
    std::unique_ptr<XmlReader> ReadSubtree();

private:
    struct Subtree;
    XmlReader(std::shared_ptr<detail::XmlCursor> cursor, std::unique_ptr<Subtree> subtree);
    void SkipToSubtreeEnd() noexcept;

    std::shared_ptr<detail::XmlCursor> cursor_;
    std::unique_ptr<Subtree> subtree_;
};

}  // namespace Varnok
