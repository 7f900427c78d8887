#pragma once
// Streams a document through an XmlReader, offering every node to callbacks
// staged per element name, instead of building a tree. Sub-parsers take the
// subtree of a matching element; the entity parser builds one T per
// matching element (a nested element of the same name becomes an entity of
// its own, completed before its parent).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Exceptions.hpp"
#include "core/xml/XmlReader.hpp"

namespace Varnok {

template <class T>
class XmlReaderStagedEntityParser;

class XmlReaderStagedParser {
public:
    using ReaderAction = std::function<void(XmlReader&)>;

    XmlReaderStagedParser() = default;
    virtual ~XmlReaderStagedParser() = default;
    XmlReaderStagedParser(const XmlReaderStagedParser&) = delete;
    XmlReaderStagedParser& operator=(const XmlReaderStagedParser&) = delete;

    // Calls `action` on each start tag (never the end tag) named exactly `nodeName`.
    XmlReaderStagedParser& Stage(std::string nodeName, std::function<void(XmlReader&)> action) {
        Append(actions, ReaderAction([name = std::move(nodeName), action = std::move(action)](XmlReader& reader) {
                   if (IsStart(reader, name)) action(reader);
               }));
        return *this;
    }

    XmlReaderStagedParser& StageSubTree(std::string nodeName,
                                        const std::function<void(XmlReaderStagedParser&)>& setupParser) {
        auto child = std::make_shared<XmlReaderStagedParser>();
        if (setupParser) setupParser(*child);
        return Stage(std::move(nodeName), [child](XmlReader& reader) {
            auto subtree = reader.ReadSubtree();
            child->Parse(*subtree);
        });
    }

    template <class T>
    XmlReaderStagedParser& StageEntitySubTree(std::string nodeName, std::function<void(T&)> completed,
                                              const std::function<void(XmlReaderStagedEntityParser<T>&)>& setupParser) {
        return StageEntitySubTree<T>(std::move(nodeName), std::move(completed), nullptr, setupParser);
    }

    template <class T>
    XmlReaderStagedParser& StageEntitySubTree(std::string nodeName, std::function<void(T&)> completed,
                                              std::function<void(T&, XmlReader&)> rootAction,
                                              const std::function<void(XmlReaderStagedEntityParser<T>&)>& setupParser);

    // Offers every node the reader yields to each staged callback, in order.
    virtual void Parse(XmlReader& reader) {
        Pass pass(*this);
        while (reader.Read())
            for (const auto& action : actions) action(reader);
    }

protected:
    static bool IsStart(const XmlReader& reader, const std::string& name) {
        return reader.NodeType() == XmlNodeType::Element && reader.Name() == name;
    }

    // Staging while a pass runs would change the list being walked.
    template <class A>
    void Append(std::vector<A>& list, A action) {
        if (passes_ > 0)
            throw InvalidOperationException("Collection was modified; enumeration operation may not execute.");
        list.push_back(std::move(action));
    }

    struct Pass {
        explicit Pass(XmlReaderStagedParser& p) : parser(p) { ++parser.passes_; }
        ~Pass() { --parser.passes_; }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        XmlReaderStagedParser& parser;
    };

    std::vector<ReaderAction> actions;

private:
    int passes_ = 0;
};

template <class T>
class XmlReaderStagedEntityParser : public XmlReaderStagedParser {
public:
    using EntityAction = std::function<void(T&, XmlReader&)>;

    XmlReaderStagedEntityParser(std::function<void(T&)> completed, EntityAction rootAction)
        : completed_(std::move(completed)), rootAction_(std::move(rootAction)) {}

    using XmlReaderStagedParser::Stage;

    // Calls `action` with the current entity on each start tag named exactly `nodeName`.
    XmlReaderStagedEntityParser& Stage(std::string nodeName, EntityAction action) {
        Append(stagedEntityActions_,
               EntityAction([name = std::move(nodeName), action = std::move(action)](T& entity, XmlReader& reader) {
                   if (IsStart(reader, name)) action(entity, reader);
               }));
        return *this;
    }

    void Parse(XmlReader& reader) override {
        Pass pass(*this);
        T entity{};
        if (rootAction_) rootAction_(entity, reader);
        while (reader.Read()) {
            for (const auto& action : actions) action(reader);
            for (const auto& action : stagedEntityActions_) action(entity, reader);
        }
        if (completed_) completed_(entity);
    }

private:
    std::function<void(T&)> completed_;
    EntityAction rootAction_;
    std::vector<EntityAction> stagedEntityActions_;
};

template <class T>
XmlReaderStagedParser& XmlReaderStagedParser::StageEntitySubTree(
    std::string nodeName, std::function<void(T&)> completed, std::function<void(T&, XmlReader&)> rootAction,
    const std::function<void(XmlReaderStagedEntityParser<T>&)>& setupParser) {
    auto entityParser = std::make_shared<XmlReaderStagedEntityParser<T>>(
        std::move(completed), [rootAction = std::move(rootAction)](T& entity, XmlReader& reader) {
            // The entity's own start tag, with its attributes readable.
            reader.Read();
            if (rootAction) rootAction(entity, reader);
        });
    // A weak hold: the parser staging itself must not keep itself alive.
    std::weak_ptr<XmlReaderStagedEntityParser<T>> weak = entityParser;
    auto parseSubtree = [weak](XmlReader& reader) {
        if (auto parser = weak.lock()) {
            auto subtree = reader.ReadSubtree();
            parser->Parse(*subtree);
        }
    };
    entityParser->Stage(nodeName, ReaderAction(parseSubtree));
    if (setupParser) setupParser(*entityParser);
    return Stage(std::move(nodeName), [entityParser](XmlReader& reader) {
        auto subtree = reader.ReadSubtree();
        entityParser->Parse(*subtree);
    });
}

}  // namespace Varnok
