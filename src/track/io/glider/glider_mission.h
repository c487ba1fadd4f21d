// A glider mission in netCDF into the per-dive table: a folder of Seaglider
// per-dive files or of IOOS glider DAC profile files, an OG1 deployment
// file, or one such file. Seaglider dives keep their own numbers; profile
// files are joined into dives (the profiles of one underwater segment
// share time_uv) numbered 1, 2, ... in time order; an OG1 file's dives
// keep its DIVE_NUM, else are numbered in order.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "miscli/error.h"
#include "miscli/note.h"
#include "track/model/dives.h"
#include "track/io/glider/glider_files.h"
#include "track/io/glider/og1_mission.h"
#include "track/io/netcdf/nc_source.h"

namespace track::glider {

// Processor time, in seconds, for reading one netCDF-4 file: such a file is
// read in a reader process (see isolate/child.h), stopped when this is spent.
// Any sane file takes milliseconds.
inline constexpr double kFileSeconds = 5.0;

// Reads every usable file of the folder into the table (reset first). A
// file that cannot be read (also one on which the netCDF library crashes
// or does not finish) is noted (NoteKind::file_skipped) as it is met and left
// out; throws miscli::Error when no file is usable, above MXPR dives
// (Failure::capacity) and on a failure of the system.
void read_folder(const std::string& folder, DiveTable& t, miscli::Notes& notes, double file_seconds = kFileSeconds);

// One file on disk; any failure throws miscli::Error naming it.
void read_file(const std::string& path, DiveTable& t, double file_seconds = kFileSeconds);
// The same for a file already opened, which is not opened again; its
// warnings (an OG1 file without currents) go to notes.
void read_file(nc::OpenedFile file, DiveTable& t, miscli::Notes& notes, double file_seconds = kFileSeconds);

// One file from bytes in memory; name stands for the file's name.
void read_memory(std::string_view name, std::span<const unsigned char> bytes, DiveTable& t);

// What the assembling steps say about a file they leave out (a
// Failure::unreadable naming it).
using Report = std::function<void(const miscli::Error&)>;

struct NamedDive {
    std::string name;
    SeagliderDive dive;
};

// Seaglider dives into their numbered entries; ndive is the highest dive
// number. A dive numbered below 1 or given twice is reported and left out.
// source (the folder or file) names the mission in the capacity message.
void fill_dives(std::vector<NamedDive> dives, std::string_view source, DiveTable& t, const Report& report);

// The numbers 1 to the highest of `numbers` (those within 1..MXPR) that
// are not among them, as one note (NoteKind::dives_absent: "1-3, 77"; past
// ten runs of numbers, the rest counted: "... and 12 more"); none when
// every number is there. A Seaglider mission numbers its dives from 1 on:
// each is a dive whose file is missing or was left out.
std::optional<miscli::Note> absent_dives(std::span<const long long> numbers, const std::string& folder);

// Profiles (in any order) into dives 1, 2, ...; ndive is their count.
void fill_segments(std::vector<Profile> profiles, std::string_view source, DiveTable& t);

// The dives of OG1 files: one file's keep their numbers where all have
// one; several files' follow one another by their first times, numbered
// 1, 2, ....
void fill_og1(std::vector<std::vector<Og1Dive>> missions, std::string_view source, DiveTable& t);

}  // namespace track::glider
