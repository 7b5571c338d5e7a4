korvale_module(session DEPS base json model crypto platform store logbooks cty hamlib hamlib_io wsjtx network sync discovery lookup catalog qrz confirmation_match)
