#pragma once
// Hands the key models the programming model's tables they show texts from:
// the screens' display names and the meter-type names. Called by whatever
// uses those texts before the first read; later calls do nothing.
namespace Varnok::Ostrel::Domain::Model::Pelagon {

void InstallProgrammingModel();

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon
