/*
 * Fetches the sound pack's manifest over HTTP and parses it as it streams in. fetch resets the
 * list and the inflate stream, then the downloader calls download_data_callback for each block.
 * That callback inflates the block into piece and hands the output to
 * download_data_callback_uncompressed, which splits it into lines, parses them and appends new
 * names through tail. download_progress_callback feeds a closing newline at the end of the body.
 * Any failure sets refusal, frees the entries and makes fetch return -1.
 */
#include "sound/remote_manifest.h"

#include "foundation/debug_log.h"
#include "net/http_downloader.h"
#include "sound/pack_names.h"

http_fetch_remote_manifest_data::http_fetch_remote_manifest_data() : piece(inflate_piece) {}

http_fetch_remote_manifest_data::~http_fetch_remote_manifest_data() {
    zlib_decompress_finish();
    free_entries();
}

// names holds views into the entries' own names, so it is emptied together with the list. tail
// goes back to &head so the next entry becomes the first.
void http_fetch_remote_manifest_data::free_entries() {
    names.clear();
    listed = 0;
    duplicates = 0;
    pell_free_entry_list(head);
    head = nullptr;
    tail = &head;
    count = 0;
}

// Any earlier stream is ended before the struct is zeroed. A partial line left by an earlier fetch
// is dropped so it is not joined to the new data.
int http_fetch_remote_manifest_data::start_stream() {
    zlib_decompress_finish();
    stream = z_stream{};
    stream_ended = 0;
    parse_failed = 0;
    inflated_bytes = 0;
    line.clear();
    // 32 KB window, zlib or gzip header detected from the data.
    if (inflateInit2(&stream, 47) != Z_OK) return 0;
    stream_started = 1;
    return 1;
}

void http_fetch_remote_manifest_data::zlib_decompress_finish() {
    if (!stream_started) return;
    inflateEnd(&stream);
    stream_started = 0;
}

int http_fetch_remote_manifest_data::reset() {
    free_entries();
    refusal.clear();
    return start_stream();
}

int http_fetch_remote_manifest_data::fetch(const char* host, int port, int use_tls, const char* path) {
    if (!reset()) return -1;
    int ok = 0;
    {
        vask_http_downloader downloader;
        downloader.data_callback = download_data_callback;
        downloader.progress_callback = download_progress_callback;
        downloader.user = this;
        downloader.max_body_bytes = max_inflated_bytes;
        if (downloader.set_connection(host, port, use_tls)) ok = downloader.download(host, path);
    }
    int complete = stream_ended;
    // A line that fails in the end-of-data call cannot stop the download, so parse_failed decides
    // here rather than the download's own result.
    if (parse_failed) ok = 0;
    zlib_decompress_finish();
    // The body arrived but the zlib stream never reached its end. The entries so far may be only
    // the front of the list, so none are kept.
    if (ok && !complete) {
        library_code_notify("Error in http_fetch_remote_manifest_data::fetch(), compressed data ended early.",
                            notify_failed, pell_manifest_source);
        refusal = "its compressed data ended early";
    }
    if (!ok || !complete) {
        free_entries();
        return -1;
    }
    return count;
}

int http_fetch_remote_manifest_data::download_data_callback(void* self_, const unsigned char* data, int size) {
    auto* self = static_cast<http_fetch_remote_manifest_data*>(self_);
    if (self->stream_ended) return 1;
    z_stream& z = self->stream;
    z.next_in = const_cast<unsigned char*>(data);
    z.avail_in = static_cast<uInt>(size);
    do {
        z.next_out = self->piece.data();
        z.avail_out = static_cast<uInt>(self->piece.size());
        int r = inflate(&z, Z_NO_FLUSH);
        // Z_BUF_ERROR here means no progress was possible because the block's input is used up.
        // The stream carries on with the next block.
        if (r == Z_BUF_ERROR) return 1;
        if (r != Z_OK && r != Z_STREAM_END) {
            library_code_notify(
                "Error in http_fetch_remote_manifest_data::download_data_callback(), ZLip inflate failed?",
                notify_failed, pell_manifest_source);
            self->refusal = "it is not gzip or zlib data, or that data is damaged";
            return 0;
        }
        // With the 65536-byte piece, an inflate that leaves avail_out at 1000 has produced 64536
        // bytes. They count toward the limit before they are parsed, so the piece that crosses 64
        // MiB is refused unread.
        int produced = static_cast<int>(self->piece.size() - z.avail_out);
        self->inflated_bytes += produced;
        if (self->inflated_bytes > max_inflated_bytes) {
            library_code_notify(
                "Error in http_fetch_remote_manifest_data::download_data_callback(), manifest too large once "
                "inflated.",
                notify_failed, pell_manifest_source);
            self->refusal = "it is larger than " + std::to_string(max_inflated_bytes >> 20) + " MiB unpacked";
            return 0;
        }
        if (produced > 0 && !self->download_data_callback_uncompressed(self->piece.data(), produced)) return 0;
        if (r == Z_STREAM_END) {
            self->stream_ended = 1;
            return 1;
        }
    } while (z.avail_in > 0 || z.avail_out == 0);
    return 1;
}

int http_fetch_remote_manifest_data::download_data_callback_uncompressed(const unsigned char* data, int size) {
    for (int i = 0; i < size; i++) {
        char c = static_cast<char>(data[i]);
        // Carriage returns are dropped as the local file's reader drops
        // them, so that a CR LF manifest gives the same names.
        if (c == '\r') continue;
        if (c != '\n') {
            line.append_char(c);
            continue;
        }
        pell_file_manifest_entry* entry = nullptr;
        if (!parse_manifest_entry("downloaded data", line.text(), &entry)) {
            refusal = "a line of it is not a file entry";
            parse_failed = 1;
            free_entries();
            line.clear();
            return 0;
        }
        line.clear();
        if (!entry) continue;
        // The entry in hand is not yet linked from head, so it is deleted here rather than by
        // free_entries.
        if (listed >= max_entries) {
            delete entry;
            parse_failed = 1;
            free_entries();
            library_code_notify(
                "Error in http_fetch_remote_manifest_data::download_data_callback_uncompressed(), too many entries.",
                notify_failed, pell_manifest_source);
            refusal = "it lists more than " + std::to_string(max_entries) + " files";
            return 0;
        }
        listed++;
        // Two entries of one name would fetch the file twice on every run,
        // each leaving its own hash for the next run to find different.
        if (!names.insert(entry->name).second) {
            report_duplicate(entry->name);
            // The failed insert stored no view of this entry's name, so deleting the entry leaves
            // names pointing at nothing freed.
            delete entry;
            continue;
        }
        *tail = entry;
        tail = &entry->next;
        count++;
    }
    return 1;
}

void http_fetch_remote_manifest_data::report_duplicate(const char* name) {
    // With max_duplicates_reported at 10, duplicates 1 to 10 are named one by one. The 11th gives
    // one summary warning, and later ones are only counted.
    if (++duplicates > max_duplicates_reported) {
        if (duplicates == max_duplicates_reported + 1)
            library_code_notify(
                "Warning in http_fetch_remote_manifest_data::download_data_callback_uncompressed(), more files "
                "listed more than once, not reported further.",
                notify_suspicious, pell_manifest_source);
        return;
    }
    Buffer msg("Warning in http_fetch_remote_manifest_data::download_data_callback_uncompressed(), file '");
    vask_pack_name_visible(name, msg);
    msg.append("' listed more than once, the first entry holds.");
    library_code_notify(msg.text(), notify_suspicious, pell_manifest_source);
}

void http_fetch_remote_manifest_data::download_progress_callback(void* self_, int received, int expected) {
    auto* self = static_cast<http_fetch_remote_manifest_data*>(self_);
    // received equal to expected marks the whole body. A newline is fed so that a last line
    // without one is still parsed; a failure there only sets parse_failed, since this callback
    // returns nothing.
    if (received == expected) {
        const unsigned char lf = '\n';
        self->download_data_callback_uncompressed(&lf, 1);
    }
    if (self->progress_callback) self->progress_callback(self->user, received, expected);
}
