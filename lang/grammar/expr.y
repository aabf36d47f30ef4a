/* One expression; commas allowed. Used for conditions and loop expressions. */
@tokens@
%start expr
%%
@expression@
%%
