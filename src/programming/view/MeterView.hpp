#pragma once
// The outputs of an electronic meter as the programming screen edits them
// (the 4-20 mA maximum measurement, the scaled pulse output's number of
// pulses and pulse width) and as the read screen shows them, built from the
// key models of one read. A builder from data that lacks a model, a member or
// a condition yields nothing; the list builders leave it out.
#include <memory>
#include <optional>
#include <vector>

#include "domain/records/DeviceParameter.hpp"
#include "platform/model/PelagonData.hpp"
#include "platform/model/Units.hpp"
#include "viewmodel/items/ProgrammableItem.hpp"

namespace Varnok::Ostrel::Domain::View {

class MeterView {
public:
    using DataPtr = std::shared_ptr<Varnok::Pelagon::Model::PelagonData>;
    // The models of one read; other kinds and nulls are ignored.
    using Data = std::vector<DataPtr>;
    using Item = Varnok::Ostrel::ViewModel::ProgrammableItem;
    using ParameterPtr = std::shared_ptr<Varnok::Ostrel::Model::DeviceParameter>;
    using MeterSize = Varnok::Pelagon::Model::MeterSize;
    using VolumeUnit = Varnok::Pelagon::Model::VolumeUnit;

    MeterView() = delete;

    // Maximum measurement, number of pulses, pulse width.
    static std::vector<Item> ProgrammableItems(const Data& data);
    // Maximum measurement, number of pulses, pulse width, unscaled number of pulses.
    static std::vector<ParameterPtr> ToDeviceParameters(const Data& data);
    // Result: Item or ParameterPtr; every builder from data of that kind, in
    // the orders above.
    template <class Result>
    static std::vector<Result> Items(const Data& data);

    // The items for plain values. A size or unit without a limit in the
    // tables gives 0 for the maximum measurement's limits and the pulse-width
    // default, and 100 for the pulse-width maximum. The number of pulses has
    // no stand-in: without its maximum or its default it fails with
    // InvalidOperationException, as both texted items do for a unit without
    // display texts.
    static Item MaxMeasurement(float value, VolumeUnit unit, MeterSize size, bool locked = false);
    static Item NumberOfPulses(float value, VolumeUnit unit, MeterSize size, bool locked = false);
    static Item PulseWidth(float value, float pulseWeight, VolumeUnit unit, MeterSize size, bool locked = false);

    static std::optional<Item> MaxMeasurement(const Data& data);
    // Nothing also for a meter size without a capacity flow in the unit.
    static std::optional<Item> NumberOfPulses(const Data& data);
    static std::optional<Item> PulseWidth(const Data& data);

    // Null when the read lacks what they show.
    static ParameterPtr ReadMaxMeasurement(const Data& data);
    static ParameterPtr ReadNumberOfPulses(const Data& data);
    static ParameterPtr ReadPulseWidth(const Data& data);
    static ParameterPtr ReadUnscaledNumberOfPulses(const Data& data);
};

template <>
std::vector<MeterView::Item> MeterView::Items<MeterView::Item>(const Data& data);
template <>
std::vector<MeterView::ParameterPtr> MeterView::Items<MeterView::ParameterPtr>(const Data& data);

}  // namespace Varnok::Ostrel::Domain::View
