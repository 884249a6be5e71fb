// The chart library's PostScript back end: a chart drawn as an EPS file whose
// drawing stays inside 150..2400 by 862..2438, with six header lines and no
// dictionary left open, as the PostScript report driver embeds it.
#pragma once

#include <string>
#include <vector>

#include "platform/chart/stidraw.h"

// The EPS text of a chart.
std::string sti_eps(const std::vector<StiCall>& chart);
