/*
 * Gathers the screen items in a local list and assigns it at the end, so an exception while a
 * model builds its items leaves the response's data untouched.
 */
#include "programming/endpoint/JsonWriter.hpp"

#include "programming/IProgrammableItem.hpp"
#include "viewmodel/view/Actions.hpp"

namespace Varnok::Ostrel::Domain::Programmers {

void JsonWriter::Write(ViewModel::GetProgramDataResponse& response) const {
    std::vector<ViewModel::ProgrammableItem> data;
    for (const auto& model : Reader) {
        const auto* item = dynamic_cast<const Model::Pelagon::Data::IProgrammableItem*>(model.get());
        if (item == nullptr) continue;
        // Entries are moved out, and null ones are skipped before the dereference.
        for (auto& entry : item->Parameters())
            if (entry) data.push_back(std::move(*entry));
    }
    response.Data = std::move(data);
    response.Actions.Add(ViewModel::Actions::SetProgramData());
}

}  // namespace Varnok::Ostrel::Domain::Programmers
