/* Exactly one statement. Used for statement bodies. */
@tokens@
%start iter_stmt
%%
iter_stmt
	: stmt
	;

@stmt_kinds@
@id_list@
@stmt_blocks@
@stmt_control@
@expression@
%%
