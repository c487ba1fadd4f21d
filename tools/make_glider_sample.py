#!/usr/bin/env python3
"""Writes a mission held in a science file (*.SCI) again as glider netCDF
files, holding the same values: one Seaglider per-dive file per dive
(pGGGDDDD.nc), an IOOS glider DAC deployment of two profile files per
dive (the down and the up cast, sharing time_uv), or one OceanGliders OG1
deployment file (measurements along N_MEASUREMENTS, the GPS fixes on rows
of their own). track draws the same map from either folder as from the
science file.

Each file is written as CDL text and compiled by ncgen. The times become
seconds since 1970-01-01 UTC chosen so that their conversion back to
decimal days of the year gives the very 32-bit reals that the science file's
3-decimal days give; the currents become m/s written as the decimal text
of the cm/s value moved two places. The script checks the times itself.

Usage:
    python3 tools/make_glider_sample.py [--sci FILE] [--year Y]
        [--kind seaglider|ngdac|og1] [--format classic|netcdf4]
        [--lower-case] [--no-currents] [--no-dive-numbers] OUTDIR

Defaults: data/sample.SCI, 2025, seaglider, classic. The OG1 options:
names in lower case (and the currents as u_dac, v_dac in cm s-1 instead
of WATERCURRENTS_U, _V in m s-1); no current variables; dives told by
PHASE alone instead of DIVE_NUM.
"""
import argparse
import calendar
import datetime
import decimal
import math
import os
import struct
import subprocess
import sys
import tempfile

# Columns of a dive header line (1-based first column, width).
FIELDS = {"label": (1, 3), "t1": (9, 8), "lon1": (17, 11), "lat1": (28, 10), "t2": (38, 8),
          "lon2": (46, 11), "lat2": (57, 10), "u": (67, 6), "v": (73, 6), "flag": (79, 2)}


def field(line, name):
    first, width = FIELDS[name]
    return line[first - 1:first - 1 + width].strip()


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def read_sci(path):
    """The dive header fields of a science file, as text; profile lines
    (depth, temperature, salinity) as numbers."""
    with open(path) as f:
        lines = f.read().split("\n")
    head, ndive, version = int(lines[0][0:4]), int(lines[0][4:8]), int(lines[0][8:10])
    dives, i = [], 1
    for d in range(1, ndive + 1):
        hdr = lines[i]
        rec = {k: field(hdr, k) for k in FIELDS}
        assert int(rec["label"]) == d, "dive %d labelled %s" % (d, rec["label"])
        # Every number written with its decimal point: the text is the value.
        for k in ("t1", "lon1", "lat1", "t2", "lon2", "lat2", "u", "v"):
            assert "." in rec[k] and "E" not in rec[k].upper(), (d, k, rec[k])
        second = lines[i + 1]
        nprof, nskip = int(second[6:10]), int(second[38:48] or 0)
        rec["profile"] = [(float(p[0:6]), float(p[6:15]), float(p[17:26]))
                          for p in lines[i + 2:i + 2 + nprof]]
        dives.append(rec)
        i += 2 + nprof + nskip
    return head, version, dives


def seconds(day_text, year):
    """Seconds since 1970 for a decimal day of the year given with 3
    decimals: each thousandth of a day is 86.4 s, so the value is exact in
    tenths of a second."""
    millidays = int(decimal.Decimal(day_text) * 1000)
    tenths = (millidays - 1000) * 864
    base = calendar.timegm((year, 1, 1, 0, 0, 0))
    q, r = divmod(tenths, 10)
    text = "%d.%d" % (base + q, r)
    # The reader's conversion, rounded once to a 32-bit real, must give the
    # science file's own value.
    back = f32(1.0 + (float(text) - base) / 86400.0)
    assert back == f32(float(day_text)), (day_text, text, back)
    days_in_year = 366 if calendar.isleap(year) else 365
    assert 1.0 <= float(day_text) < days_in_year + 1, day_text
    return text


def lon_present(text):
    return float(text) > -990.0


def lat_present(text):
    return float(text) > -99.0


def vel_present(text):
    return float(text) >= -99.0


def ms(text):
    """A cm/s text as the m/s text: the decimal point moved two places."""
    return str(decimal.Decimal(text).scaleb(-2))


def cdl_values(values):
    return ", ".join(values)


def ncgen(cdl, path, fmt):
    kind = {"classic": "nc3", "netcdf4": "nc4"}[fmt]
    with tempfile.NamedTemporaryFile("w", suffix=".cdl", delete=False) as f:
        f.write(cdl)
        name = f.name
    try:
        subprocess.run(["ncgen", "-k", kind, "-o", path, name], check=True)
    finally:
        os.unlink(name)


def seaglider_cdl(glider, d, rec, prev_end, year):
    t1, t2 = seconds(rec["t1"], year), seconds(rec["t2"], year)
    pos1 = lon_present(rec["lon1"]) and lat_present(rec["lat1"])
    pos2 = lon_present(rec["lon2"]) and lat_present(rec["lat2"])
    lat = [prev_end[1], rec["lat1"] if pos1 else "NaN", rec["lat2"] if pos2 else "NaN"]
    lon = [prev_end[2], rec["lon1"] if pos1 else "NaN", rec["lon2"] if pos2 else "NaN"]
    flag = int(rec["flag"])
    have = vel_present(rec["u"]) and vel_present(rec["v"])
    east = ms(rec["u"]) if have else "NaN"
    north = ms(rec["v"]) if have else "NaN"
    # Quality: good, missing (a gap to fill) or bad (3 and 4 in turn).
    qc = ("3" if d % 2 else "4") if flag else ("1" if have else "9")
    prof = rec["profile"] or [(0.0, 0.0, 0.0)]
    n = len(prof)
    out = ["netcdf p%03d%04d {" % (glider, d),
           "dimensions:", "\tgps_info = 3 ;", "\tsg_data_point = %d ;" % n,
           "variables:",
           "\tdouble log_gps_time(gps_info) ;",
           '\t\tlog_gps_time:units = "seconds since 1970-1-1 00:00:00" ;',
           "\tdouble log_gps_lat(gps_info) ;", '\t\tlog_gps_lat:units = "degrees_north" ;',
           "\tdouble log_gps_lon(gps_info) ;", '\t\tlog_gps_lon:units = "degrees_east" ;',
           "\tdouble depth_avg_curr_east ;", '\t\tdepth_avg_curr_east:units = "m/s" ;',
           "\tdouble depth_avg_curr_north ;", '\t\tdepth_avg_curr_north:units = "m/s" ;',
           "\tchar depth_avg_curr_qc ;",
           "\tdouble depth(sg_data_point) ;", '\t\tdepth:units = "meters" ;',
           "\tdouble temperature(sg_data_point) ;", '\t\ttemperature:units = "degrees_Celsius" ;',
           "\tdouble salinity(sg_data_point) ;", '\t\tsalinity:units = "1e-3" ;',
           "", "// global attributes:",
           "\t\t:dive_number = %d ;" % d,
           '\t\t:glider = %d ;' % glider,
           "data:",
           " log_gps_time = %s ;" % cdl_values([prev_end[0], t1, t2]),
           " log_gps_lat = %s ;" % cdl_values(lat),
           " log_gps_lon = %s ;" % cdl_values(lon),
           " depth_avg_curr_east = %s ;" % east,
           " depth_avg_curr_north = %s ;" % north,
           ' depth_avg_curr_qc = "%s" ;' % qc,
           " depth = %s ;" % cdl_values("%.1f" % p[0] for p in prof),
           " temperature = %s ;" % cdl_values("%.3f" % p[1] for p in prof),
           " salinity = %s ;" % cdl_values("%.3f" % p[2] for p in prof),
           "}"]
    end = (t2, lat[2], lon[2])
    return "\n".join(out) + "\n", end


def interpolate(a, b, k, n):
    return a + (b - a) * k / n


def ngdac_cdl(glider, d, cast, rec, year, profile_id):
    """One profile file: cast 0 runs from the dive's start to its deepest
    point, cast 1 from there to its end."""
    t1, t2 = float(seconds(rec["t1"], year)), float(seconds(rec["t2"], year))
    tmid = 0.5 * (t1 + t2)
    time_uv = "%.1f" % tmid
    pos1 = lon_present(rec["lon1"]) and lat_present(rec["lat1"])
    pos2 = lon_present(rec["lon2"]) and lat_present(rec["lat2"])
    lon1, lat1 = float(rec["lon1"]), float(rec["lat1"])
    lon2, lat2 = (float(rec["lon2"]), float(rec["lat2"])) if pos2 else (lon1, lat1)
    lonm, latm = 0.5 * (lon1 + lon2), 0.5 * (lat1 + lat2)
    prof = rec["profile"] or [(0.0, 0.0, 0.0)]
    n = max(2, len(prof))
    if cast == 0:
        ends = ((seconds(rec["t1"], year), rec["lat1"], rec["lon1"], pos1), ("%.1f" % tmid, latm, lonm, True))
    else:
        ends = (("%.1f" % tmid, latm, lonm, True), (seconds(rec["t2"], year), rec["lat2"], rec["lon2"], pos2))
    times, lats, lons, pos_ok = [], [], [], []
    for k in range(n):
        if k == 0 or k == n - 1:
            e = ends[0] if k == 0 else ends[-1]
            times.append(e[0])
            lats.append(e[1] if isinstance(e[1], str) else "%.6f" % e[1])
            lons.append(e[2] if isinstance(e[2], str) else "%.6f" % e[2])
            pos_ok.append(e[3])
        else:
            times.append("%.1f" % interpolate(float(ends[0][0]), float(ends[1][0]), k, n - 1))
            la0 = float(ends[0][1]) if ends[0][3] else latm
            lo0 = float(ends[0][2]) if ends[0][3] else lonm
            la1 = float(ends[1][1]) if ends[1][3] else latm
            lo1 = float(ends[1][2]) if ends[1][3] else lonm
            lats.append("%.6f" % interpolate(la0, la1, k, n - 1))
            lons.append("%.6f" % interpolate(lo0, lo1, k, n - 1))
            pos_ok.append(True)
    # A cast whose end has no position has none at all: the science file's
    # missing end fix is then the missing last fix of the last profile.
    if cast == 1 and not pos2:
        pos_ok = [False] * n
    if cast == 0 and not pos1:
        pos_ok = [False] * n
    lats = [x if ok else "-999." for x, ok in zip(lats, pos_ok)]
    lons = [x if ok else "-999." for x, ok in zip(lons, pos_ok)]
    pos_qc = ["1" if ok else "9" for ok in pos_ok]
    depth = [prof[min(k, len(prof) - 1)][0] for k in range(n)]
    if cast == 1:
        depth.reverse()

    flag = int(rec["flag"])
    have = vel_present(rec["u"]) and vel_present(rec["v"])
    u = ms(rec["u"]) if have else "-999."
    v = ms(rec["v"]) if have else "-999."
    if flag:  # bad: one component or the other
        u_qc, v_qc = ("4", "1") if d % 2 else ("1", "3")
    else:
        u_qc = v_qc = "1" if have else "9"
    start = datetime.datetime.fromtimestamp(float(times[0]), datetime.timezone.utc)
    name = "sg%03d-%s" % (glider, start.strftime("%Y%m%dT%H%M%S"))
    fill = '\t\t%s:_FillValue = -999. ;'
    out = ["netcdf %s {" % name.replace("-", "_"),
           "dimensions:", "\ttime = %d ;" % n,
           "variables:",
           "\tdouble time(time) ;", '\t\ttime:units = "seconds since 1970-01-01T00:00:00Z" ;',
           fill % "time",
           "\tbyte time_qc(time) ;",
           "\tdouble lat(time) ;", fill % "lat", '\t\tlat:units = "degrees_north" ;',
           "\tbyte lat_qc(time) ;",
           "\tdouble lon(time) ;", fill % "lon", '\t\tlon:units = "degrees_east" ;',
           "\tbyte lon_qc(time) ;",
           "\tdouble depth(time) ;", fill % "depth",
           "\tint profile_id ;",
           "\tdouble time_uv ;", fill % "time_uv",
           "\tdouble lat_uv ;", fill % "lat_uv",
           "\tdouble lon_uv ;", fill % "lon_uv",
           "\tdouble u ;", fill % "u", '\t\tu:units = "m s-1" ;',
           "\tbyte u_qc ;", "\t\tu_qc:_FillValue = -127b ;",
           "\tdouble v ;", fill % "v", '\t\tv:units = "m s-1" ;',
           "\tbyte v_qc ;", "\t\tv_qc:_FillValue = -127b ;",
           "", "// global attributes:",
           '\t\t:format_version = "IOOS_Glider_NetCDF_v2.0.nc" ;',
           '\t\t:platform_type = "Seaglider" ;',
           "data:",
           " time = %s ;" % cdl_values(times),
           " time_qc = %s ;" % cdl_values(["1"] * n),
           " lat = %s ;" % cdl_values(lats),
           " lat_qc = %s ;" % cdl_values(pos_qc),
           " lon = %s ;" % cdl_values(lons),
           " lon_qc = %s ;" % cdl_values(pos_qc),
           " depth = %s ;" % cdl_values("%.1f" % z for z in depth),
           " profile_id = %d ;" % profile_id,
           " time_uv = %s ;" % time_uv,
           " lat_uv = %.6f ;" % latm,
           " lon_uv = %.6f ;" % lonm,
           " u = %s ;" % u, " u_qc = %s ;" % u_qc,
           " v = %s ;" % v, " v_qc = %s ;" % v_qc,
           "}"]
    return name + ".nc", "\n".join(out) + "\n"


def og1_cdl(glider, dives, year, lower, currents, numbered):
    """One OG1 file: per dive a row for its start fix, a fix flagged bad
    after it, its profile rows under water (descent, then ascent), a fix
    flagged bad and the row of its end fix. Currents on the rows under
    water: quality 4 where the science file's flag is not 0, 9 where it
    has none."""
    rows = []
    for d, rec in enumerate(dives, 1):
        t1, t2 = seconds(rec["t1"], year), seconds(rec["t2"], year)
        pos1 = lon_present(rec["lon1"]) and lat_present(rec["lat1"])
        pos2 = lon_present(rec["lon2"]) and lat_present(rec["lat2"])
        flag = int(rec["flag"])
        have = vel_present(rec["u"]) and vel_present(rec["v"])
        if lower:  # cm/s as they are
            u = rec["u"] if have else "_"
            v = rec["v"] if have else "_"
        else:
            u = ms(rec["u"]) if have else "_"
            v = ms(rec["v"]) if have else "_"
        cq = "4" if flag else ("1" if have else "9")

        def fix(t, lat, lon, ok, qc="1"):
            return dict(t=t, tg=t, lat=lat if ok else "_", lon=lon if ok else "_", gq=qc if ok else "9",
                        phase="3", u="_", v="_", cq="_", dive=str(d), depth="_")
        rows.append(fix(t1, rec["lat1"], rec["lon1"], pos1))
        rows.append(fix("%.1f" % (float(t1) + 5.0), "1.5", "1.5", True, "4"))
        prof = rec["profile"] or [(0.0, 0.0, 0.0)]
        n = len(prof)
        for k, p in enumerate(prof):
            tk = float(t1) + (float(t2) - float(t1)) * (k + 1) / (n + 2)
            rows.append(dict(t="%.1f" % tk, tg="_", lat="_", lon="_", gq="_", phase="2" if k < n / 2 else "1",
                             u=u, v=v, cq=cq, dive=str(d), depth="%.1f" % p[0]))
        rows.append(fix("%.1f" % (float(t2) - 5.0), "-1.5", "-1.5", True, "4"))
        rows.append(fix(t2, rec["lat2"], rec["lon2"], pos2))
    name = (lambda x: x.lower()) if lower else (lambda x: x)
    cur_u, cur_v = ("U_DAC", "V_DAC") if lower else ("WATERCURRENTS_U", "WATERCURRENTS_V")
    cur_units = "cm s-1" if lower else "m s-1"
    var = []
    data = []

    def add(kind, vname, key, attrs):
        var.append("\t%s %s(%s) ;" % (kind, name(vname), name("N_MEASUREMENTS")))
        for k, val in attrs:
            var.append("\t\t%s:%s = %s ;" % (name(vname), k, val))
        data.append(" %s = %s ;" % (name(vname), cdl_values(r[key] for r in rows)))
    add("double", "TIME", "t", [("units", '"seconds since 1970-01-01T00:00:00Z"'), ("_FillValue", "-1.")])
    add("double", "TIME_GPS", "tg", [("units", '"seconds since 1970-01-01T00:00:00Z"'), ("_FillValue", "-1.")])
    add("double", "LATITUDE_GPS", "lat", [("units", '"degrees_north"'), ("_FillValue", "-9999.9")])
    add("double", "LONGITUDE_GPS", "lon", [("units", '"degrees_east"'), ("_FillValue", "-9999.9")])
    add("byte", "LATITUDE_GPS_QC", "gq", [("_FillValue", "-127b")])
    add("byte", "LONGITUDE_GPS_QC", "gq", [("_FillValue", "-127b")])
    add("byte", "PHASE", "phase", [("_FillValue", "-127b")])
    add("float", "DEPTH", "depth", [("units", '"m"'), ("_FillValue", "NaNf")])
    if numbered:
        add("int", "DIVE_NUM", "dive", [("_FillValue", "-1")])
    if currents:
        for vname, key in ((cur_u, "u"), (cur_v, "v")):
            add("double", vname, key, [("units", '"%s"' % cur_units), ("_FillValue", "-999.")])
            add("byte", vname + "_QC", "cq", [("_FillValue", "-127b")])
    out = ["netcdf sg%03d_og1 {" % glider, "dimensions:", "\t%s = %d ;" % (name("N_MEASUREMENTS"), len(rows)),
           "variables:"] + var + ["", "// global attributes:", '\t\t:Conventions = "CF-1.8, OG-1.0" ;',
                                  '\t\t:platform = "sub-surface gliders" ;', "data:"] + data + ["}"]
    return "\n".join(out) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--sci", default=os.path.join(here, "..", "data", "sample.SCI"))
    ap.add_argument("--year", type=int, default=2025)
    ap.add_argument("--kind", choices=("seaglider", "ngdac", "og1"), default="seaglider")
    ap.add_argument("--format", choices=("classic", "netcdf4"), default="classic")
    ap.add_argument("--lower-case", action="store_true")
    ap.add_argument("--no-currents", action="store_true")
    ap.add_argument("--no-dive-numbers", action="store_true")
    ap.add_argument("outdir")
    a = ap.parse_args()
    head, _, dives = read_sci(a.sci)
    glider = head % 1000
    os.makedirs(a.outdir, exist_ok=True)
    if a.kind == "seaglider":
        prev = None
        for d, rec in enumerate(dives, 1):
            if prev is None:  # before the first dive: the launch fix
                prev = (seconds(rec["t1"], a.year), rec["lat1"], rec["lon1"])
            cdl, prev = seaglider_cdl(glider, d, rec, prev, a.year)
            ncgen(cdl, os.path.join(a.outdir, "p%03d%04d.nc" % (glider, d)), a.format)
    elif a.kind == "og1":
        cdl = og1_cdl(glider, dives, a.year, a.lower_case, not a.no_currents, not a.no_dive_numbers)
        ncgen(cdl, os.path.join(a.outdir, "sg%03d_%d_og1.nc" % (glider, a.year)), a.format)
    else:
        for d, rec in enumerate(dives, 1):
            for cast in (0, 1):
                name, cdl = ngdac_cdl(glider, d, cast, rec, a.year, 2 * d - 1 + cast)
                ncgen(cdl, os.path.join(a.outdir, name), a.format)
    return 0


if __name__ == "__main__":
    sys.exit(main())
