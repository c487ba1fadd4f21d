/* The netCDF library's own floor for reading a Seaglider mission folder:
 * each *.nc file of the folder opened with libnetcdf, its GPS fixes, its
 * depth-averaged current and the current's quality flag read, and the file
 * closed; nothing else. glider_bench runs it beside track, as a whole
 * process like track, to compare the two.
 *
 * usage: glider_floor FOLDER    (prints the number of files read)
 */
#include <dirent.h>
#include <netcdf.h>
#include <stdio.h>
#include <string.h>

static int read_var(int id, const char* name, double* out) {
    int v = -1;
    return nc_inq_varid(id, name, &v) == NC_NOERR && nc_get_var_double(id, v, out) == NC_NOERR;
}

/* One dive file; 0 when anything the map needs is not there. */
static int read_dive(const char* path) {
    int id = -1, v = -1;
    double t[3], lat[3], lon[3], u = 0.0, w = 0.0;
    char qc = 0;
    if (nc_open(path, NC_NOWRITE, &id) != NC_NOERR) return 0;
    int ok = read_var(id, "log_gps_time", t) && read_var(id, "log_gps_lat", lat) &&
             read_var(id, "log_gps_lon", lon) && read_var(id, "depth_avg_curr_east", &u) &&
             read_var(id, "depth_avg_curr_north", &w) &&
             nc_inq_varid(id, "depth_avg_curr_qc", &v) == NC_NOERR &&
             nc_get_var_text(id, v, &qc) == NC_NOERR;
    nc_close(id);
    return ok;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: glider_floor FOLDER\n");
        return 2;
    }
    DIR* d = opendir(argv[1]);
    if (!d) {
        perror(argv[1]);
        return 1;
    }
    int files = 0;
    char path[4096];
    for (struct dirent* e; (e = readdir(d)) != NULL;) {
        const size_t n = strlen(e->d_name);
        if (n < 4 || strcmp(e->d_name + n - 3, ".nc") != 0) continue;
        snprintf(path, sizeof path, "%s/%s", argv[1], e->d_name);
        if (!read_dive(path)) {
            fprintf(stderr, "glider_floor: cannot read %s\n", path);
            return 1;
        }
        ++files;
    }
    closedir(d);
    printf("%d\n", files);
    return 0;
}
