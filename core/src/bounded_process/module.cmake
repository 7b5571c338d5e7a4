korvale_module(bounded_process DEPS base platform)
