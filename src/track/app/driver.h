// The program's three drivers over the same steps (a mission read once,
// a plan per picture, the picture drawn or written): the console dialogue
// (dialogue.cpp), a run with the answers given in advance (single_run.cpp)
// and every dive's files from one read (archive.cpp).
#pragma once

#include "track/app/request.h"

namespace track {

// Runs the whole program through the dialogue; returns normally on a
// normal end and throws miscli::Error on a fatal condition.
void run();

// Runs it with the answers of r. With output files the mission and the
// grid are read once, every file is written complete under a temporary
// name, and only then are they all put in place (none when one fails);
// the run ends; without, the map is shown and the command keys
// work as after the dialogue (R asks the range and numbers at the
// console). Values the dialogue would refuse and ask again throw
// miscli::Error with the dialogue's line.
void run(const Request& r);

}  // namespace track
