#pragma once
// The planner follows the main window's sheet and the generator's pattern while it is open.
namespace vorinth {

class TMainFm;
class TImageMkFm;
class TPolyhedraFm;

void LinkPlanner(TMainFm& mainFm, TImageMkFm& generator, TPolyhedraFm& planner);

}  // namespace vorinth
